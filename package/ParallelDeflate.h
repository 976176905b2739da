#pragma once

// Deflate in independent pieces, the way pigz does it: each piece of an entry is
// compressed on its own and, unless it ends the entry, closed with an empty stored
// block (what zlib's sync flush writes), so the pieces written one after the other form
// a single raw deflate stream that any inflater reads. The output of a piece depends
// only on its bytes and the 32 KiB before it, never on which thread compressed it or
// when: the same input gives the same stream at any thread count.
//
// The compressor is libdeflate at level 6: on real WEM files it is about twice as fast
// as zlib's default level and its output a little smaller. It has no preset dictionary,
// so a piece that shows repetition (less than three quarters of its size after
// compression) is also deflated by zlib primed with the 32 KiB before it, and the
// smaller result is kept: text that repeats across piece boundaries still shrinks as a
// single stream would.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Deflate's window: how much earlier input a piece may refer back to.
inline constexpr std::size_t kDeflateWindow = std::size_t{32} * 1024;

// One piece of an entry and, once compressed, its deflate data.
struct DeflateChunk {
    // Filled by the reader.
    std::vector<unsigned char> input; // dictionary, then the piece's own bytes
    std::size_t dictionarySize = 0;   // 0 for the first piece of an entry
    std::size_t dataSize = 0;
    bool last = false; // ends the stream

    // Filled by the compressor.
    std::vector<unsigned char> output;
    std::size_t outputSize = 0;
    std::uint32_t crc = 0; // of the piece's own bytes
    int error = 0;         // a zlib code other than Z_OK when compressing failed

    const unsigned char* Data() const { return input.data() + dictionarySize; }

private:
    friend class DeflatePool;
    bool done_ = false;
};

// Compresses pieces on worker threads (or, with one thread, on the caller's thread
// right away) as raw deflate with a 32 KiB window.
class DeflatePool {
public:
    // `threads` of 0 or 1 compresses inline; more start that many workers.
    explicit DeflatePool(unsigned threads);
    // Stops the workers; a piece still queued is dropped, one being compressed finishes
    // first, so nothing touches a piece after this returns.
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    unsigned Threads() const { return threads_; }

    // The piece must stay alive and untouched until Wait() has returned for it, or
    // until the pool is destroyed.
    void Submit(DeflateChunk& chunk);
    void Wait(const DeflateChunk& chunk);

private:
    struct Stream;
    void Work();
    // Tells the workers started so far to finish and waits for them.
    void StopWorkers();

    unsigned threads_;
    std::unique_ptr<Stream> inlineStream_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable chunkDone_;
    std::deque<DeflateChunk*> queue_;
    const DeflateChunk* awaited_ = nullptr; // what Wait() is waiting for
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
