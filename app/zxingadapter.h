#pragma once

// zxing-cpp 1.4 (Debian 12) still calls the reader options DecodeHints and a
// barcode Result, and returns wide text from text() unless ZX_USE_UTF8 is
// set. This header maps the newer names onto it so that the decoder reads the
// same on both; it must be the only place that includes zxing's reader.
#define ZX_USE_UTF8 1

#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>

namespace zarn_zxing {
#if ZXING_VERSION_MAJOR < 2
using ReaderOptions = ZXing::DecodeHints;
using Barcode = ZXing::Result;
using Barcodes = ZXing::Results;
#else
using ReaderOptions = ZXing::ReaderOptions;
using Barcode = ZXing::Barcode;
using Barcodes = ZXing::Barcodes;
#endif
using ZXing::BarcodeFormat;
using ZXing::ImageFormat;
using ZXing::ImageView;
using ZXing::ReadBarcodes;
} // namespace zarn_zxing
