#pragma once

#include <QDialog>

class QAction;
class QListWidget;
class QPushButton;

namespace vk {

// Chooses the tool bar's commands and their order. Filled with every command and the current
// layout ("-" for a separator); the new layout is read after OK.
class TCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    TCustomizeDialog(const QList<QAction*>& commands, const QStringList& layout, const QStringList& defaultLayout,
                     QWidget* parent = nullptr);

    QStringList Layout() const;

    QListWidget* lbCommands = nullptr;
    QListWidget* lbToolBar = nullptr;
    QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *btnSeparator = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr, *btnReset = nullptr;

private:
    void SetLayout(const QStringList& layout);
    void AddItem(const QString& name, int row);
    void MoveCurrent(int delta);

    QList<QAction*> FCommands;
    QStringList FDefaultLayout;
};

} // namespace vk
