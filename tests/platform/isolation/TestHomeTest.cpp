// Every test program keeps what Qt writes for the user (its own settings, as a file dialog's
// QtProject.conf, data, caches and the runtime folder) inside the build, never in the home of the
// user who runs the tests.

#include "TestSupport.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool liesBelow(const QString& path, const fs::path& folder) {
    const std::string inside = fs::weakly_canonical(path.toStdString()).string();
    const std::string root = fs::weakly_canonical(folder).string() + "/";
    return inside.rfind(root, 0) == 0;
}

TEST(TestHome, QtLocationsLieInTheBuild) {
    kfm::test::ensureGuiApplication();
    const fs::path home = kfm::test::testHomeFolder();
    for (const auto location :
         {QStandardPaths::GenericConfigLocation, QStandardPaths::ConfigLocation,
          QStandardPaths::GenericDataLocation, QStandardPaths::AppDataLocation,
          QStandardPaths::GenericCacheLocation, QStandardPaths::CacheLocation,
          QStandardPaths::RuntimeLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        EXPECT_TRUE(liesBelow(path, home)) << path.toStdString() << " for location " << location;
    }
}

// What Qt's own file dialog and colour dialog remember goes through these settings, also when a
// test points XDG_CONFIG_HOME at a folder of its own (as the editor's window tests do for an
// empty desktop) before Qt first uses them.
TEST(TestHome, QtProjectSettingsAreWrittenInTheBuild) {
    kfm::test::ensureGuiApplication();
    const kfm::test::TempDir desktop;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(desktop.path().string()));
    const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_TRUE(liesBelow(file, kfm::test::testHomeFolder())) << file.toStdString();
}

} // namespace
