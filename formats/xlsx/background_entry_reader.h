#pragma once
// Reads a ZIP entry (see TZipEntryReader) on another thread, a few pieces ahead of its consumer,
// so that inflating a large part and working on what was already inflated overlap. Without a
// thread to be had it reads in the caller's thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "formats/xlsx/zip_reader.h"

class TBackgroundEntryReader {
public:
    // Pieces hold up to pieceSize bytes; at most piecesAhead of them wait for the consumer.
    TBackgroundEntryReader(std::string_view archive, std::string_view entryName, size_t pieceSize, size_t piecesAhead);
    ~TBackgroundEntryReader();  // stops the thread
    TBackgroundEntryReader(const TBackgroundEntryReader&) = delete;
    TBackgroundEntryReader& operator=(const TBackgroundEntryReader&) = delete;

    bool Found() const { return FReader.Found(); }
    // Appends the next piece to dest; false once everything was read. The reading's error, if
    // any, is raised here, after the pieces read before it.
    bool ReadMore(std::string& dest);

private:
    void Run();

    TZipEntryReader FReader;
    const size_t FPieceSize;
    const size_t FPiecesAhead;
    std::mutex FMutex;
    std::condition_variable FChanged;
    struct TPiece {
        std::string Bytes;  // pieceSize bytes of room, allocated once
        size_t Size = 0;    // how many of them hold data
    };
    std::deque<TPiece> FReady;  // pieces read, oldest first
    std::deque<TPiece> FSpare;  // pieces handed back, their memory kept for the next ones
    bool FFinished = false;          // the thread read everything or failed
    bool FStopping = false;
    std::exception_ptr FError;
    std::thread FThread;
};
