#pragma once
// The pictures of the model types, drawn by the database build step and
// written as Windows bitmaps (BMP files: file header, BITMAPINFOHEADER,
// palette when 8-bit, bottom-up rows padded to 4 bytes, no compression).
#include <cstdint>
#include <string>
#include <vector>

namespace mrv::hawkridge::icons {

// A model type: the value of a model's IconNumber field and what it shows.
struct ModelType {
    int number;
    const char* name;
};

// Every model type, numbered from 1 without a gap (hosts load the bitmaps in
// order until the first missing number). 2 is the picture of a model that
// the database does not know.
const std::vector<ModelType>& modelTypes();

// The picture of model type `number`, `size` pixels square, as a BMP file of
// `bitsPerPixel` 8 (palette of the colours used) or 24. Empty when the type
// is unknown.
std::string drawModelBitmap(int number, int size, int bitsPerPixel);

} // namespace mrv::hawkridge::icons
