#include "MailCopyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kfm::ui {

MailCopyFolder::~MailCopyFolder() {
    if (!root_.isEmpty())
        QDir(root_).removeRecursively();
}

std::string MailCopyFolder::NewCopyPath(const QString& name) {
    // The folder is placed once in the temporary folder of the time and kept while it exists.
    if (root_.isEmpty())
        root_ = QDir::temp().filePath(
            QStringLiteral("kfm5-mail-%1").arg(QCoreApplication::applicationPid()));
    // A folder that cannot be made shows when the copy is saved there.
    const QString folder = QDir(root_).filePath(QString::number(++sends_));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name).toStdString();
}

void MailCopyFolder::Discard(const std::string& copyPath) {
    if (root_.isEmpty() || copyPath.empty())
        return;
    QDir folder = QFileInfo(QString::fromStdString(copyPath)).absoluteDir();
    // Only a folder of this owner's is removed.
    if (QFileInfo(folder.absolutePath()).dir() != QDir(root_))
        return;
    folder.removeRecursively();
    QDir root(root_);
    if (root.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        root.removeRecursively())
        root_.clear();
}

} // namespace kfm::ui
