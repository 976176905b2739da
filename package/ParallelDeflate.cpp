#include "package/ParallelDeflate.h"

#include <cstring>
#include <libdeflate.h>
#include <new>
#include <zlib.h>

namespace {

// zlib's default level, and the level whose ratio libdeflate's matches or beats.
constexpr int kLevel = 6;

// What a sync flush ends a piece with, after the three zero bits of the block header
// and the padding to the byte: an empty stored block's LEN and NLEN.
constexpr unsigned char kEmptyStoredBlock[] = {0x00, 0x00, 0xFF, 0xFF};
// The most that closing a piece adds: the header bits may spill into one more byte.
constexpr std::size_t kClosingBytes = 1 + sizeof kEmptyStoredBlock;

// Where the block search inflates to; only the bit positions of the blocks matter.
constexpr std::size_t kScratchSize = std::size_t{64} * 1024;

// A piece that deflates to less than three quarters of its size repeats itself, and
// may well repeat what came just before it, which only a dictionary reaches.
bool ShowsRepetition(std::size_t compressed, std::size_t size) {
    return compressed < size - size / 4;
}

} // namespace

// The compressor state of one thread, kept for its life: setting it up (some hundreds
// of KiB) for each piece would cost more than some pieces' compression.
struct DeflatePool::Stream {
    libdeflate_compressor* compressor = nullptr;
    z_stream inflater{};
    bool inflaterReady = false;
    z_stream deflater{}; // zlib, only for pieces that show repetition
    bool deflaterReady = false;
    std::vector<unsigned char> scratch;
    std::vector<unsigned char> alternative; // zlib's output, for the comparison

    Stream() {
        compressor = libdeflate_alloc_compressor(kLevel);
        inflaterReady = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
    }
    ~Stream() {
        if (compressor != nullptr) {
            libdeflate_free_compressor(compressor);
        }
        if (inflaterReady) {
            inflateEnd(&inflater);
        }
        if (deflaterReady) {
            deflateEnd(&deflater);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Compress(DeflateChunk& chunk) {
        chunk.outputSize = 0;
        if (compressor == nullptr || !inflaterReady) {
            chunk.error = Z_MEM_ERROR; // all either can fail of
            return;
        }
        try {
            chunk.error = Run(chunk);
        } catch (const std::bad_alloc&) {
            chunk.error = Z_MEM_ERROR;
        }
    }

private:
    int Run(DeflateChunk& chunk) {
        const unsigned char* data = chunk.Data();
        const std::size_t size = chunk.dataSize;
        chunk.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data, size));

        const std::size_t bound = libdeflate_deflate_compress_bound(compressor, size) + kClosingBytes;
        if (chunk.output.size() < bound) {
            chunk.output.resize(bound);
        }
        std::size_t produced =
            libdeflate_deflate_compress(compressor, data, size, chunk.output.data(), bound);
        if (produced == 0) {
            return Z_BUF_ERROR; // more than the bound libdeflate itself gave
        }
        if (!chunk.last) {
            const int code = LeaveOpen(chunk.output.data(), produced, size);
            if (code != Z_OK) {
                return code;
            }
        }
        if (chunk.dictionarySize > 0 && ShowsRepetition(produced, size)) {
            std::size_t primed = 0;
            const int code = DeflateWithDictionary(chunk, primed);
            if (code != Z_OK) {
                return code;
            }
            if (primed < produced) {
                chunk.output.swap(alternative);
                produced = primed;
            }
        }
        chunk.outputSize = produced;
        return Z_OK;
    }

    // libdeflate ends its stream with a block marked final; this piece is followed by
    // others. Inflating it finds, to the bit, where that block starts and where the
    // stream ends; the mark is cleared and an empty stored block brings the stream to a
    // byte boundary, as zlib's sync flush does.
    int LeaveOpen(unsigned char* stream, std::size_t& size, std::size_t inflatedSize) {
        if (inflateReset(&inflater) != Z_OK) {
            return Z_STREAM_ERROR;
        }
        if (scratch.size() < kScratchSize) {
            scratch.resize(kScratchSize);
        }
        inflater.next_in = stream;
        inflater.avail_in = static_cast<uInt>(size);
        std::size_t finalBlock = 0; // bit positions
        std::size_t end = 0;
        for (;;) {
            inflater.next_out = scratch.data();
            inflater.avail_out = static_cast<uInt>(scratch.size());
            if (inflate(&inflater, Z_BLOCK) != Z_OK) {
                return Z_DATA_ERROR; // never expected: libdeflate wrote what zlib can't read
            }
            // Bit 7: stopped between blocks; bit 6: the block read last was the final
            // one; the low bits: bits of the last byte taken that are not used yet.
            if ((inflater.data_type & 128) == 0) {
                continue; // the scratch buffer was full
            }
            const std::size_t position = (size - inflater.avail_in) * 8 - (inflater.data_type & 63);
            if ((inflater.data_type & 64) != 0) {
                end = position;
                break;
            }
            finalBlock = position;
        }
        if (inflater.total_out != inflatedSize) {
            return Z_DATA_ERROR;
        }

        stream[finalBlock / 8] &= static_cast<unsigned char>(~(1u << (finalBlock % 8)));
        // The stored block's header is three zero bits, then zero bits to the byte.
        std::size_t byte = end / 8;
        stream[byte] &= static_cast<unsigned char>((1u << (end % 8)) - 1);
        const std::size_t lengths = (end + 3 + 7) / 8;
        for (++byte; byte < lengths; ++byte) {
            stream[byte] = 0;
        }
        std::memcpy(stream + lengths, kEmptyStoredBlock, sizeof kEmptyStoredBlock);
        size = lengths + sizeof kEmptyStoredBlock;
        return Z_OK;
    }

    // zlib at the same level, primed with the 32 KiB before the piece, into `alternative`.
    int DeflateWithDictionary(const DeflateChunk& chunk, std::size_t& produced) {
        if (!deflaterReady) {
            // Raw deflate (the zip entry carries no zlib header) at the default memory level.
            const int code = deflateInit2(&deflater, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            if (code != Z_OK) {
                return code;
            }
            deflaterReady = true;
        }
        int code = deflateReset(&deflater);
        if (code == Z_OK) {
            code =
                deflateSetDictionary(&deflater, chunk.input.data(), static_cast<uInt>(chunk.dictionarySize));
        }
        if (code != Z_OK) {
            return code;
        }
        // deflateBound covers the data; the sync flush adds an empty stored block.
        const std::size_t bound = deflateBound(&deflater, static_cast<uLong>(chunk.dataSize)) + 16;
        if (alternative.size() < bound) {
            alternative.resize(bound);
        }
        deflater.next_in = const_cast<Bytef*>(chunk.Data());
        deflater.avail_in = static_cast<uInt>(chunk.dataSize);
        deflater.next_out = alternative.data();
        deflater.avail_out = static_cast<uInt>(alternative.size());
        const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            code = deflate(&deflater, flush);
            if (code == Z_STREAM_ERROR) {
                return code;
            }
            produced = alternative.size() - deflater.avail_out;
            if (chunk.last ? code == Z_STREAM_END : (deflater.avail_in == 0 && deflater.avail_out != 0)) {
                return Z_OK;
            }
            if (deflater.avail_out == 0) {
                // Not expected with the bound above; grow rather than trust it blindly.
                alternative.resize(alternative.size() * 2);
                deflater.next_out = alternative.data() + produced;
                deflater.avail_out = static_cast<uInt>(alternative.size() - produced);
            }
        }
    }
};

DeflatePool::DeflatePool(unsigned threads) : threads_(threads < 1 ? 1 : threads) {
    if (threads_ == 1) {
        inlineStream_ = std::make_unique<Stream>();
        return;
    }
    workers_.reserve(threads_);
    try {
        for (unsigned k = 0; k < threads_; ++k) {
            workers_.emplace_back([this] { Work(); });
        }
    } catch (...) {
        StopWorkers();
        throw;
    }
}
DeflatePool::~DeflatePool() {
    StopWorkers();
}

void DeflatePool::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void DeflatePool::Submit(DeflateChunk& chunk) {
    chunk.done_ = false;
    if (inlineStream_) {
        inlineStream_->Compress(chunk);
        chunk.done_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(&chunk);
    }
    workAvailable_.notify_one();
}

void DeflatePool::Wait(const DeflateChunk& chunk) {
    if (inlineStream_) {
        return;
    }
    std::unique_lock lock(mutex_);
    awaited_ = &chunk;
    chunkDone_.wait(lock, [&] { return chunk.done_; });
    awaited_ = nullptr;
}

void DeflatePool::Work() {
    Stream stream;
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
            return;
        }
        DeflateChunk* chunk = queue_.front();
        queue_.pop_front();
        lock.unlock();
        stream.Compress(*chunk);
        lock.lock();
        chunk->done_ = true;
        // Only the piece the writer waits for is worth waking it: the others are
        // written after that one anyway.
        if (chunk == awaited_) {
            chunkDone_.notify_one();
        }
    }
}
