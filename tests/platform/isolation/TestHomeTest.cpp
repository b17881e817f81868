// Every test program keeps what Qt writes for the user (its own settings, as a file dialog's
// QtProject.conf, data, caches and the runtime folder) inside the build, never in the home of the
// user who runs the tests.

#include "TestSupport.h"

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

// What Qt's own file dialog remembers goes through these settings.
TEST(TestHome, QtProjectSettingsAreWrittenInTheBuild) {
    kfm::test::ensureGuiApplication();
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(liesBelow(settings.fileName(), kfm::test::testHomeFolder()))
        << settings.fileName().toStdString();
}

} // namespace
