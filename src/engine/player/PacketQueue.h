#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

// The packets read from a file, waiting for their decoder.
namespace cw {

// What a take from a queue gave.
enum class TQueueTake {
    Packet,  // a packet, now the taker's
    Flush,   // the flush marker: the decoder drops what it holds (a seek happened)
    Empty,   // nothing queued (only for a take that does not wait)
    Aborted, // the queue has been aborted: nothing more will come
};

// A thread-safe list of packets between the read thread and one decoder, with a flush marker
// that travels in order with the packets and an abort that wakes every taker.
//
// Bounded by its reader, not by itself: Put never refuses or waits. The read thread looks at
// ByteSize before reading and, while a queue holds more than its limit, waits 10 ms and looks
// again (so that pause, seek and stop stay responsive), which bounds each queue to its limit
// plus one packet.
class TPacketQueue {
public:
    // What each queued entry counts beyond its data, so that many tiny packets fill a queue too.
    static constexpr int EntryOverhead = 72;

    TPacketQueue() = default;
    ~TPacketQueue();
    TPacketQueue(const TPacketQueue&) = delete;
    TPacketQueue& operator=(const TPacketQueue&) = delete;

    // Appends the packet, taking over its data (the packet is left blank). A packet without
    // data (the end-of-stream packet that makes a decoder give out its last pictures) is
    // queued as it is. False when memory runs out.
    bool Put(AVPacket* packet);
    // Appends the flush marker, numbered mark (the seek it starts: a later seek's Flush may
    // free an earlier marker not yet taken).
    void PutFlush(uint64_t mark);
    // Takes the first entry into packet (which must be blank). With wait, blocks until there
    // is one or the queue is aborted. A flush marker's number goes into mark when given.
    TQueueTake Get(AVPacket* packet, bool wait, uint64_t* mark = nullptr);
    // Frees every queued packet; the abort state stays.
    void Flush();
    // Makes every take, present and future, return Aborted.
    void Abort();

    bool Aborted() const;
    int Count() const;
    // Data bytes plus EntryOverhead per entry.
    int ByteSize() const;

private:
    struct TEntry {
        AVPacket* Packet;  // null for the flush marker
        uint64_t Mark = 0; // the flush marker's number
    };
    void FreeEntries();

    mutable std::mutex Lock_;
    std::condition_variable Changed_; // an entry was added or the queue aborted
    std::deque<TEntry> Entries_;      // guarded by Lock_
    int ByteSize_ = 0;                // guarded by Lock_
    bool Aborted_ = false;            // guarded by Lock_
};

} // namespace cw
