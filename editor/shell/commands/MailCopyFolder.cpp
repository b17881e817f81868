#include "MailCopyFolder.h"

#include <QDir>
#include <QFileInfo>

namespace kfm::ui {

MailCopyFolder::~MailCopyFolder() = default;

std::string MailCopyFolder::NewCopyPath(const QString& name) {
    // The folder is made once in the temporary folder of the time and kept while it exists.
    if (!root_)
        root_ = kfm::shell::MakePrivateTemporaryFolder("kfm5-mail-");
    if (!root_)
        return {};
    const std::string folder = root_->MakeFolder(std::to_string(++sends_));
    if (folder.empty())
        return {};
    return QDir(QString::fromStdString(folder)).filePath(name).toStdString();
}

void MailCopyFolder::Discard(const std::string& copyPath) {
    if (!root_ || copyPath.empty())
        return;
    const QString folder = QFileInfo(QString::fromStdString(copyPath)).absolutePath();
    // Only a folder of this owner's is removed.
    if (QFileInfo(folder).dir() != QDir(QString::fromStdString(root_->Path())))
        return;
    kfm::shell::RemoveWithoutFollowingLinks(folder.toStdString());
    if (QDir(QString::fromStdString(root_->Path()))
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        root_.reset();
}

} // namespace kfm::ui
