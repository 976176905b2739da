#include "package/ParallelDeflate.h"

#include <new>
#include <zlib.h>

// A deflate stream kept for the life of a thread: deflateReset between pieces is far
// cheaper than setting up the state (some 270 KiB) for each one.
struct DeflatePool::Stream {
    z_stream z{};
    int status = Z_OK;

    Stream() {
        // Raw deflate (negative window bits: the zip entry carries no zlib header) at the
        // default level and memory level, as a one-stream deflate of the entry would use.
        status = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    }
    ~Stream() {
        if (status == Z_OK) {
            deflateEnd(&z);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Compress(DeflateChunk& chunk) {
        chunk.error = status;
        chunk.outputSize = 0;
        if (status != Z_OK) {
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
        int code = deflateReset(&z);
        if (code == Z_OK && chunk.dictionarySize > 0) {
            code = deflateSetDictionary(&z, chunk.input.data(), static_cast<uInt>(chunk.dictionarySize));
        }
        if (code != Z_OK) {
            return code;
        }
        const unsigned char* data = chunk.Data();
        chunk.crc = static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(chunk.dataSize)));

        // deflateBound covers the data; the sync flush adds an empty stored block.
        const std::size_t bound = deflateBound(&z, static_cast<uLong>(chunk.dataSize)) + 16;
        if (chunk.output.size() < bound) {
            chunk.output.resize(bound);
        }
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(chunk.dataSize);
        z.next_out = chunk.output.data();
        z.avail_out = static_cast<uInt>(chunk.output.size());
        const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            code = deflate(&z, flush);
            if (code == Z_STREAM_ERROR) {
                return code;
            }
            const std::size_t produced = chunk.output.size() - z.avail_out;
            if (chunk.last ? code == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) {
                chunk.outputSize = produced;
                return Z_OK;
            }
            if (z.avail_out == 0) {
                // Not expected with the bound above; grow rather than trust it blindly.
                chunk.output.resize(chunk.output.size() * 2);
                z.next_out = chunk.output.data() + produced;
                z.avail_out = static_cast<uInt>(chunk.output.size() - produced);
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
    chunkDone_.wait(lock, [&] { return chunk.done_; });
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
        chunkDone_.notify_all();
    }
}
