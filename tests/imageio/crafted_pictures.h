// Picture files made in code for the loader's tests: encoders of their own (libjpeg, libwebp,
// hand-written GIF and BMP) and the surgery that damages or oddly dresses a whole file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace ordelux {

struct JpegRecipe {
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;  // a restart marker every this many MCU rows
    bool cmyk = false;    // the picture's RGB written as Adobe's inverted CMYK
    bool grey = false;
    // The luma's sampling factors against the chroma's (2 x 2: 4:2:0, libjpeg's default).
    int lumaAcross = 2;
    int lumaDown = 2;
};
QByteArray jpegOf(const QImage& picture, const JpegRecipe& recipe = {});

// A progressive JPEG whose every scan is a full first scan (Ah = Al = 0), its last scan
// written `repeats` times: each repeat decodes cleanly and costs a full pass.
QByteArray jpegWithRepeatedScan(const QImage& picture, int repeats);

// Offsets of every marker (0xFF then a code) outside entropy-coded data, in file order.
QList<qsizetype> jpegMarkers(const QByteArray& jpeg, int code);
// A JPEG whose (first) scan's data is replaced, to its length, by bytes of all ones (0xFF
// stuffed as FF 00): codes that no Huffman table holds.
QByteArray withBadHuffmanCodes(const QByteArray& jpeg);
// A JPEG whose frame header says another size, its data unchanged.
QByteArray withJpegSize(QByteArray jpeg, int width, int height);
// A JPEG with an EXIF block naming an orientation (1 to 8) right after its start.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);
// A JPEG with an ICC profile in one APP2 segment, right after its start.
QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& profile);
// A JPEG with `pairs` stuffed zeros (FF 00), which libjpeg passes over, before its frame header.
QByteArray withStuffedZerosBeforeFrame(QByteArray jpeg, int pairs);

QByteArray pngChunk(const char* type, const QByteArray& data);
// The PNG with a chunk inserted right after its header chunk.
QByteArray withChunkAfterHeader(const QByteArray& png, const QByteArray& chunk);
// The byte offset of the first chunk of a type (its length field), or -1.
qsizetype pngChunkAt(const QByteArray& png, const char* type);
// A minimal ICC profile header of a colour space ("GRAY", "RGB ").
QByteArray iccProfile(const char* colourSpace);
QByteArray zlibOf(const QByteArray& data);

// A GIF of one colour at any size, its LZW codes written as a decoder reads them.
QByteArray uniformGif(int width, int height);
// The same as one frame of that colour placed on a logical screen, which it may reach past.
QByteArray gifFrameOnScreen(QSize screen, QRect frame);
// A 16-bit BMP of given pixel values (bit fields when masks are given, else 5-5-5).
QByteArray bmp16(int width, int height, const QList<quint16>& pixels, bool rgb565);

// libwebp's lossless encoding of a picture (its alpha kept), in crafted_webp.cpp.
QByteArray losslessWebP(const QImage& picture);

// An uncompressed little-endian TIFF of one strip: 8-bit samples as given, of `photometric`.
QByteArray tiffOf(int width, int height, int samples, int photometric, const QByteArray& pixels);
// A deflated 8-bit RGB TIFF of one tile of `tile` pixels over a page of `page` pixels, its data
// `dataBytes` of zeros deflated: a tile as large as a forged header asks, over a few bytes.
QByteArray tiledTiffOf(QSize page, QSize tile, int dataBytes);

}  // namespace ordelux
