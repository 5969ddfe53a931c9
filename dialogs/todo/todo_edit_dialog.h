#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace vk {

// "Add/edit todo item": an item's text, category and priority. The priority is the text's
// colour, as the list will show it.
class TToDoEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit TToDoEditDialog(QWidget* parent = nullptr);

    void SetCategories(const std::vector<std::string>& categories);
    // The font colour of the text (0x00BBGGRR); on show the matching priority is selected.
    void SetColor(std::int32_t color);
    std::int32_t Color() const { return FColor; }
    // The text as the editor shows it (line breaks as typed).
    void SetEditorText(const std::string& text);
    std::string EditorText() const;
    void SetCategory(const std::string& category);
    std::string Category() const;
    int PriorityIndex() const;

    QPlainTextEdit* mToDo = nullptr;
    QComboBox* cbCategory = nullptr;
    QGroupBox* rgColor = nullptr;
    QButtonGroup* FPriorities = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rgColorClick(int index);

    std::int32_t FColor = 0;
};

// 0x00BBGGRR as a colour.
QColor ColorOfValue(std::int32_t value);

} // namespace vk
