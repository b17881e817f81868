#include "TempFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kfm::shell {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnly | QFile::ExeOwner;

} // namespace

std::string TemporaryFolder() {
    // Qt gives an empty path for a TMPDIR that names nothing; the files would then be made
    // under "/".
    QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QString::fromLatin1(kFallbackTemporaryFolder);
    return (folder.endsWith('/') ? folder : folder + '/').toStdString();
}

void MendTemporaryFolderVariable() {
    const char* named = std::getenv("TMPDIR");
    std::error_code error;
    if (named && *named && !std::filesystem::is_directory(named, error))
        ::setenv("TMPDIR", kFallbackTemporaryFolder, 1);
}

std::string MakeTemporaryFile(const std::string& prefix) {
    return MakeTemporaryFile(prefix, TemporaryFolder());
}

std::string MakeTemporaryFile(const std::string& prefix, const std::string& folder) {
    QTemporaryFile file(
        QDir(QString::fromStdString(folder))
            .filePath(QString::fromStdString(prefix) + QStringLiteral("XXXXXX.tmp")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName().toStdString();
}

bool MakeOwnerOnlyFile(const std::string& path) {
    // NewOnly is an exclusive create: it fails on anything at path, a dangling link included.
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
}

PrivateTemporaryFolder::PrivateTemporaryFolder(const std::string& prefix) {
    // mkdtemp makes a new folder of mode 0700 under a random name, or nothing.
    std::string pattern = TemporaryFolder() + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()))
        path_ = std::move(pattern);
}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
    if (!path_.empty())
        RemoveWithoutFollowingLinks(path_);
}

std::string PrivateTemporaryFolder::MakeFolder(const std::string& name) const {
    if (path_.empty())
        return {};
    const QString folder =
        QDir(QString::fromStdString(path_)).filePath(QString::fromStdString(name));
    // mkdir fails on anything already at the path.
    if (!QDir().mkdir(folder, kOwnerOnlyFolder))
        return {};
    return folder.toStdString();
}

std::unique_ptr<PrivateTemporaryFolder> MakePrivateTemporaryFolder(const std::string& prefix) {
    auto folder = std::make_unique<PrivateTemporaryFolder>(prefix);
    if (folder->Path().empty())
        return nullptr;
    return folder;
}

void RemoveWithoutFollowingLinks(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

} // namespace kfm::shell
