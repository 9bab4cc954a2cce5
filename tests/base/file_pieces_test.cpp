#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/file_pieces.h"
#include "base/file_read.h"
#include "tests/scratch_dir.h"

namespace {

// Pieces end after a line's LF.
size_t AfterLastLineFeed(std::string_view window) {
    const size_t at = window.rfind('\n');
    return at == std::string_view::npos ? 0 : at + 1;
}

std::vector<std::string> Pieces(const TPieceSource& source, size_t begin, size_t end) {
    std::vector<std::string> pieces;
    TTextPieces reader(source, begin, end, AfterLastLineFeed);
    size_t position = begin;
    for (std::string_view piece; reader.Next(piece);) {
        pieces.emplace_back(piece);
        position += piece.size();
        EXPECT_EQ(reader.Position(), position);
    }
    return pieces;
}

// The pieces of a text read from the file it is a mapping of, from memory of its own, in every size
// of piece: together they are the stretch asked for, each ending where the cut says but the last.
TEST(FilePieces, PiecesEndWhereTheCutSaysAndMakeUpTheStretch) {
    ScratchDir dir;
    std::string bytes = "BOM";
    for (int i = 0; i < 300; ++i) bytes += "line " + std::to_string(i) + (i % 7 == 0 ? "\n\n" : "\n");
    bytes += "no break at the end";
    const TMappedFile file(dir.Write("text", bytes));
    ASSERT_TRUE(file.Mapped());
    const std::string_view mapped = file.View().substr(3);  // a part of the mapping, not at its start
    const std::string own(mapped);
    for (std::string_view text : {mapped, std::string_view(own)}) {
        for (size_t pieceSize : {size_t{1}, size_t{7}, size_t{100}, size_t{1} << 20}) {
            for (auto [begin, end] : {std::pair<size_t, size_t>{0, text.size()}, {9, 2000}, {50, 50}}) {
                SCOPED_TRACE(testing::Message() << (text.data() == own.data() ? "own memory" : "mapped") << ", pieces of "
                                                << pieceSize << ", [" << begin << ", " << end << ")");
                const std::vector<std::string> pieces = Pieces(TPieceSource{text, &file, pieceSize}, begin, end);
                std::string joined;
                for (size_t i = 0; i < pieces.size(); ++i) {
                    EXPECT_FALSE(pieces[i].empty());
                    if (i + 1 < pieces.size()) EXPECT_EQ(pieces[i].back(), '\n');
                    joined += pieces[i];
                }
                EXPECT_EQ(joined, text.substr(begin, end - begin));
            }
        }
    }
}

}  // namespace
