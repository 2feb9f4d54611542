// A HEIF primary image that is a grid of HEVC tiles, as the file's boxes describe it: what lets
// the tiles be decoded one by one (libheif 1.15 decodes a grid only whole, and reaches no item
// that the file hides, as a phone hides its tiles).
#pragma once

#include <QByteArray>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace ordelux {

struct HeifGridLayout {
    std::uint32_t grid = 0;  // the primary item's ID
    int rows = 0;
    int columns = 0;
    QSize size;                        // the picture the grid puts together, before any turn
    std::vector<std::uint32_t> tiles;  // the tiles' item IDs, row by row
    // Where a tile's 'infe' box holds its hidden flag (the low bit of the byte there).
    std::vector<qsizetype> hiddenFlagAt;
    // Quarter turns anticlockwise that the grid's 'irot' gives the picture put together.
    int quarterTurns = 0;
    // Beyond that turn, the grid or one of its tiles is turned, mirrored or cropped.
    bool transformed = false;
};

// The layout of the primary image when it is a grid of 'hvc1' tiles whose boxes read whole:
// one reference to each of rows x columns tiles, the grid's description in one extent. None for
// any other picture, or for boxes that contradict themselves or run past their bounds.
std::optional<HeifGridLayout> heifGridLayoutOf(const QByteArray& data);

// The file with the grid's tiles shown as images of their own: their hidden flags cleared, all
// else as it was (the flag's byte changes in place, so no offset moves).
QByteArray withTilesShown(const QByteArray& data, const HeifGridLayout& layout);

}  // namespace ordelux
