// The JPEG reader on arbitrary file contents.
#include "FuzzImage.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageReader(ReadJPEGFile, data, size);
}
