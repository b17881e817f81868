/*
 * Builds a Qt picture of a library image in which each pixel of the image's explicit transparency
 * plane sets the alpha of the matching pixel. The alpha is set on a plain ARGB32 copy and
 * premultiplied at the end.
 */
#include "GradedPicture.h"

#include "Bitra5Qt.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kfm::ui {

QImage GradedPicture(KpxHandle image) {
    QImage picture = KpxImageToQImage(image, true);
    if (picture.isNull())
        return picture;
    // Converting to ARGB32 makes each pixel a 32-bit QRgb that the loop below can rewrite in
    // place.
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32);
    const KpxHandle explicitTransparency = KPXGetImageTransparentImageEx(image);
    const QImage plane =
        explicitTransparency ? KpxImageToQImage(explicitTransparency, false) : QImage();
    // The plane is only used when it is 8-bit and the same size as the picture. Otherwise the
    // picture keeps only the alpha from its transparent colour.
    if (plane.size() == picture.size() && plane.depth() == 8) {
        std::vector<std::uint8_t> opacity(static_cast<std::size_t>(plane.width()));
        for (int y = 0; y < plane.height(); ++y) {
            KpxMaskRowOpacity(plane, y, plane.width(), opacity.data());
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // Pixels of the transparent colour stay fully transparent.
            for (int x = 0; x < plane.width(); ++x)
                if (qAlpha(line[x]) == 255)
                    line[x] = (line[x] & 0x00FFFFFFu) | (static_cast<QRgb>(opacity[x]) << 24);
        }
    }
    // Premultiplying comes last, after every alpha is final, because it scales the colour channels
    // by that alpha.
    return std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kfm::ui
