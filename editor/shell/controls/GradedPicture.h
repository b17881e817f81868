#pragma once
// A picture with graded transparency as Qt draws it: the transparency a save blends it by.

#include <QImage>

#include "Bitra5.h"

namespace kfm::ui {

// The image as ARGB32 premultiplied with its transparent colour fully transparent and its other
// pixels as opaque as its explicit transparency says (255 transparent .. 0 opaque): how much of
// each pixel a save blends over what lies beneath (a text's soft edges and shadow). Without an
// explicit transparency, the image with its transparent colour only; null for image 0.
QImage GradedPicture(KpxHandle image);

} // namespace kfm::ui
