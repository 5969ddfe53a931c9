// The configuration file: the tree, the selection, the expansion and the settings.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/program/settings_dialog.h"
#include "qtcommon/message_box.h"
#include "support/base64.h"
#include "support/config_document.h"
#include "support/xml.h"

#include <QToolBar>

namespace vk {

namespace {

// First line of the stored tool bar text. RestoreActionBars() refuses a text that starts
// otherwise, so changing this value makes layouts already saved unreadable.
constexpr const char* kLayoutHeader = "VorkeepToolBar1";

} // namespace

// Walks the tree depth first. A project is a leaf that keeps its file name and selection; a group
// also keeps its expansion and its children, which are collected first because they are moved into
// the group's entry.
void TMainWindow::SaveTreeNode(QTreeWidgetItem* item, std::vector<TConfigNode>& out) const {
    auto* node = TProjectTree::Node(item);
    const bool selected = node->isSelected();
    if (node->IsProject()) {
        out.push_back(TConfigNode::Project(node->PBF()->FileName(), selected));
        return;
    }
    std::vector<TConfigNode> children;
    for (int i = 0; i < node->childCount(); ++i)
        SaveTreeNode(node->child(i), children);
    out.push_back(TConfigNode::Group(node->text(0).toStdString(), node->isExpanded(), selected, std::move(children)));
}

void TMainWindow::ConfigSave() {
    TConfigDocument doc;
    for (int i = 0; i < FProjectTree->topLevelItemCount(); ++i)
        SaveTreeNode(FProjectTree->topLevelItem(i), doc.Roots);
    // Has to run before the options are copied, or the file would get the tool bar layout of the
    // last capture.
    CaptureActionBars();
    doc.Options = {Settings.Minimize, Settings.ShowInfoPanel, Settings.ActionManagerInfo};
    try {
        SaveConfigFile(FConfigFile.toStdString(), doc);
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
}

// Counterpart of SaveTreeNode(): rebuilds one level and calls itself for the groups. A null parent
// means the top level.
void TMainWindow::LoadTreeGroup(QTreeWidgetItem* parent, const std::vector<TConfigNode>& entries) {
    for (const TConfigNode& entry : entries) {
        if (entry.Kind == TConfigNode::TKind::Group) {
            TProjectNode* group = AddGroupNode(parent, QString::fromStdString(entry.Name));
            LoadTreeGroup(group, entry.Children);
            // Applied after the children are in, so the saved expansion is set last for this
            // group's content.
            group->setExpanded(entry.Expanded);
            if (entry.Selected)
                FProjectTree->SelectNode(group);
            continue;
        }
        // Null comes back for a file that is gone, read-only, unopenable or already in the tree.
        // Such an entry gets no node here, and the next ConfigSave() writes the tree as it then
        // stands.
        TProjectNode* node = AttachProjectBackupFile(parent, QString::fromStdString(entry.FileName));
        if (node && entry.SelectedMark())
            FProjectTree->SelectNode(node);
    }
}

// There are four outcomes. If LoadConfigFile() returns false, defaults apply; if the XML cannot be
// read, the tree stays empty and Settings stay unchanged. On another read error the entries read
// so far are attached but the options are ignored. Otherwise both are taken over.
void TMainWindow::ConfigLoad() {
    FProjectTree->clear();
    TConfigDocument doc;
    // The document starts with the present settings, so an option the loader does not set keeps
    // its value.
    doc.Options = {Settings.Minimize, Settings.ShowInfoPanel, Settings.ActionManagerInfo};
    QString readError;
    try {
        if (!LoadConfigFile(FConfigFile.toStdString(), doc)) {
            const TConfigOptions defaults = DefaultConfigOptions();
            Settings.Minimize = defaults.Minimize;
            Settings.ShowInfoPanel = defaults.ShowInfoPanel;
            ApplyInfoPanel();
            return;
        }
    } catch (const XmlFileReadError& e) {
        ErrorBox(this, kXmlReadErrorCaption, QString::fromStdString(e.what()));
        ApplyInfoPanel();
        return;
    } catch (const std::exception& e) {
        // A boolean that is none ends the load there; what was read before it still counts.
        readError = QString::fromStdString(e.what());
    }
    try {
        LoadTreeGroup(nullptr, doc.Roots);
        // Options count only after a read without error, so half-read ones never mix with the
        // present settings.
        if (doc.OptionsSeen && readError.isEmpty()) {
            Settings.Minimize = doc.Options.Minimize;
            Settings.ShowInfoPanel = doc.Options.ShowInfoPanel;
            Settings.ActionManagerInfo = doc.Options.ActionManagerInfo;
            // Without a stored layout the present tool bar is captured, which leaves Settings with
            // a valid layout text.
            if (!Settings.ActionManagerInfo.empty())
                RestoreActionBars();
            else
                CaptureActionBars();
        }
    } catch (const std::exception& e) {
        // The first error is kept, so the user sees one box, about the earliest cause.
        if (readError.isEmpty())
            readError = QString::fromStdString(e.what());
    }
    if (!readError.isEmpty())
        ShowErrorText(readError);
    ApplyInfoPanel();
}

// The text is the header and then one entry per line, so the entries A, - and B give
// "VorkeepToolBar1", "A", "-" and "B", each ended by a line feed, before the Base64 step.
void TMainWindow::CaptureActionBars() {
    const QString text = QString(kLayoutHeader) + "\n" + ToolBarLayout().join('\n') + "\n";
    Settings.ActionManagerInfo = Base64Encode(text.toStdString());
}

void TMainWindow::RestoreActionBars() {
    // Skipping empty parts drops the one that follows the final line feed.
    const QStringList lines =
        QString::fromStdString(Base64Decode(Settings.ActionManagerInfo)).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != kLayoutHeader)
        throw Error("The tool bar layout cannot be read.");
    const QStringList names = lines.mid(1);
    // Every name is checked before the tool bar is touched, so a bad layout throws and leaves the
    // present one in place. The entry "-" stands for no action and passes unchecked.
    for (const QString& name : names)
        if (name != "-" && !findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
            throw Error("The tool bar layout names an unknown command: " + name.toStdString());
    SetToolBarLayout(names);
}

} // namespace vk
