/*
 * Queues packets for one decoder. Put and PutFlush append under Lock_ and wake one taker, Get
 * removes from the front, and Flush, the destructor and Abort empty the queue or wake its takers.
 * ByteSize_ changes with every add and removal, so the reader can throttle on it. Packet data
 * moves by reference between the caller's packet and a queue-owned AVPacket rather than being
 * copied.
 */
#include "player/PacketQueue.h"

#include "loader/AVCodecStubs.h"

namespace cw {

TPacketQueue::~TPacketQueue() {
    FreeEntries();
}

bool TPacketQueue::Put(AVPacket* packet) {
    AVPacket* held = AVCodecStubs.av_packet_alloc();
    if (held == nullptr)
        return false;
    // Packets from av_read_frame own their data by reference count; moving the reference
    // keeps it alive after the reader reuses its packet.
    AVCodecStubs.av_packet_move_ref(held, packet);
    {
        std::lock_guard lock(Lock_);
        Entries_.push_back({held});
        // A packet without data adds only EntryOverhead; a 1000-byte packet adds 1072.
        ByteSize_ += held->size + EntryOverhead;
    }
    Changed_.notify_one();
    return true;
}

void TPacketQueue::PutFlush(uint64_t mark) {
    {
        std::lock_guard lock(Lock_);
        Entries_.push_back({nullptr, mark});
        ByteSize_ += EntryOverhead;
    }
    Changed_.notify_one();
}

TQueueTake TPacketQueue::Get(AVPacket* packet, bool wait, uint64_t* mark) {
    std::unique_lock lock(Lock_);
    if (wait)
        Changed_.wait(lock, [this] { return Aborted_ || !Entries_.empty(); });
    // Abort wins over queued entries: after Abort a take returns Aborted even while packets
    // remain.
    if (Aborted_)
        return TQueueTake::Aborted;
    if (Entries_.empty())
        return TQueueTake::Empty;
    TEntry entry = Entries_.front();
    Entries_.pop_front();
    ByteSize_ -= (entry.Packet ? entry.Packet->size : 0) + EntryOverhead;
    // Unlocks before moving and freeing the packet, so a Put from the reader is not held up by
    // that work.
    lock.unlock();
    if (entry.Packet == nullptr) {
        if (mark != nullptr)
            *mark = entry.Mark;
        return TQueueTake::Flush;
    }
    AVCodecStubs.av_packet_move_ref(packet, entry.Packet);
    AVCodecStubs.av_packet_free(&entry.Packet);
    return TQueueTake::Packet;
}

void TPacketQueue::Flush() {
    FreeEntries();
}

void TPacketQueue::FreeEntries() {
    // The entries are swapped out under the lock and freed after it is released, so av_packet_free
    // runs without the lock.
    std::deque<TEntry> entries;
    {
        std::lock_guard lock(Lock_);
        entries.swap(Entries_);
        ByteSize_ = 0;
    }
    for (TEntry& entry : entries) {
        if (entry.Packet)
            AVCodecStubs.av_packet_free(&entry.Packet);
    }
}

void TPacketQueue::Abort() {
    {
        std::lock_guard lock(Lock_);
        Aborted_ = true;
    }
    Changed_.notify_all();
}

bool TPacketQueue::Aborted() const {
    std::lock_guard lock(Lock_);
    return Aborted_;
}

int TPacketQueue::Count() const {
    std::lock_guard lock(Lock_);
    return int(Entries_.size());
}

int TPacketQueue::ByteSize() const {
    std::lock_guard lock(Lock_);
    return ByteSize_;
}

} // namespace cw
