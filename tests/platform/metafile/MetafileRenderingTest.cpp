// Every metafile of tests/data/metafile played at four sizes, each picture's bytes compared with
// the hash recorded in render-hashes.txt there: a change to the player's clip or drawing that
// moves a pixel of these files shows here. The hashes hold for the fonts that
// scripts/install-deps.sh installs (the files draw text).
//
// The same test renders more folders and writes what it renders, to compare two builds by hand:
//   KFM_METAFILE_RENDER_DIRS=dir1:dir2    also render the .emf and .wmf files of these folders
//   KFM_METAFILE_RENDER_HASHES_OUT=path   write "file size hash" lines of every picture there

#include "metafile/EmfPlayer.h"
#include "metafile/WmfToEmf.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool isMetafile(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".emf" || extension == ".wmf";
}

std::vector<fs::path> metafilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && isMetafile(entry.path()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The EMF of a file: itself, or a WMF converted as the import converts it.
std::vector<std::uint8_t> emfOf(const fs::path& path) {
    auto bytes = kfm::test::readFileBytes(path);
    if (kfm::metafile::readEmfHeader(bytes))
        return bytes;
    return kfm::metafile::convertWmfToEmf(bytes).emf;
}

// The sizes played: the fuzz target's 64 x 64, a large square, the picture's own size and a
// fraction of it whose edges fall between pixels (each side kept to 2000 pixels).
std::vector<QSize> sizesFor(const std::vector<std::uint8_t>& emf) {
    const auto header = kfm::metafile::readEmfHeader(emf);
    QSizeF own = header ? header->framePixels().size() : QSizeF(64, 64);
    own = own.boundedTo(QSizeF(2000, 2000)).expandedTo(QSizeF(1, 1));
    const QSize natural = own.toSize().expandedTo(QSize(1, 1));
    const QSize fraction = (own * 0.37).toSize().expandedTo(QSize(1, 1));
    return {QSize(64, 64), QSize(1000, 1000), natural, fraction};
}

std::string hashOf(const QImage& image) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    image.width() * 4));
    return hash.result().toHex().left(16).toStdString();
}

std::string sizeName(const QSize& size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// "file size" -> hash of each picture of the files, named by the folder given with them when
// there is one.
std::map<std::string, std::string>
renderAll(const std::vector<std::pair<std::string, fs::path>>& files) {
    std::map<std::string, std::string> hashes;
    for (const auto& [prefix, file] : files) {
        const auto emf = emfOf(file);
        if (emf.empty())
            continue;
        for (const QSize& size : sizesFor(emf)) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            kfm::metafile::playEmf(emf, painter, QRectF(QPointF(0, 0), size));
            painter.end();
            hashes[prefix + file.filename().string() + " " + sizeName(size)] = hashOf(image);
        }
    }
    return hashes;
}

std::map<std::string, std::string> recordedHashes(const fs::path& path) {
    std::map<std::string, std::string> hashes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, size, hash;
        if (line.empty() || line[0] == '#' || !(fields >> file >> size >> hash))
            continue;
        hashes[file + " " + size] = hash;
    }
    return hashes;
}

TEST(MetafileRendering, TheTestFilesDrawAsRecorded) {
    kfm::test::ensureGuiApplication();
    const fs::path folder = kfm::test::testDataPath("metafile");
    std::vector<std::pair<std::string, fs::path>> files;
    for (const fs::path& file : metafilesIn(folder))
        files.emplace_back("", file);
    if (const char* more = std::getenv("KFM_METAFILE_RENDER_DIRS")) {
        std::stringstream dirs(more);
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (!dir.empty())
                for (const fs::path& file : metafilesIn(dir))
                    files.emplace_back(fs::path(dir).filename().string() + "/", file);
    }
    const auto hashes = renderAll(files);
    if (const char* out = std::getenv("KFM_METAFILE_RENDER_HASHES_OUT")) {
        std::ofstream written(out);
        for (const auto& [picture, hash] : hashes)
            written << picture << ' ' << hash << '\n';
    }
    const auto recorded = recordedHashes(folder / "render-hashes.txt");
    ASSERT_FALSE(recorded.empty());
    for (const auto& [picture, hash] : recorded) {
        SCOPED_TRACE(picture);
        const auto drawn = hashes.find(picture);
        ASSERT_NE(drawn, hashes.end());
        EXPECT_EQ(drawn->second, hash);
    }
}

} // namespace
