#include "formats/xlsx/background_entry_reader.h"

#include <system_error>
#include <utility>

TBackgroundEntryReader::TBackgroundEntryReader(std::string_view archive, std::string_view entryName, size_t pieceSize,
                                               size_t piecesAhead)
    : FReader(archive, entryName), FPieceSize(pieceSize), FPiecesAhead(piecesAhead < 1 ? 1 : piecesAhead) {
    if (!FReader.Found()) return;
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: ReadMore reads in the caller's thread.
    }
}

TBackgroundEntryReader::~TBackgroundEntryReader() {
    if (!FThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TBackgroundEntryReader::Run() {
    for (;;) {
        TPiece piece;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FChanged.wait(lock, [this] { return FStopping || FReady.size() < FPiecesAhead; });
            if (FStopping) return;
            if (!FSpare.empty()) {
                piece = std::move(FSpare.front());
                FSpare.pop_front();
            }
        }
        if (piece.Bytes.size() != FPieceSize) piece.Bytes.resize(FPieceSize);
        std::exception_ptr error;
        try {
            piece.Size = FReader.Read(piece.Bytes.data(), FPieceSize);
        } catch (...) {
            piece.Size = 0;
            error = std::current_exception();
        }
        const bool finished = piece.Size == 0;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (!finished) FReady.push_back(std::move(piece));
            if (finished) {
                FError = error;
                FFinished = true;
            }
        }
        FChanged.notify_all();
        if (finished) return;
    }
}

bool TBackgroundEntryReader::ReadMore(std::string& dest) {
    if (!FThread.joinable()) return FReader.ReadMore(dest, FPieceSize);
    TPiece piece;
    {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return !FReady.empty() || FFinished; });
        if (FReady.empty()) {
            if (FError) std::rethrow_exception(FError);
            return false;
        }
        piece = std::move(FReady.front());
        FReady.pop_front();
    }
    dest.append(piece.Bytes.data(), piece.Size);
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FSpare.push_back(std::move(piece));
    }
    FChanged.notify_all();
    return true;
}
