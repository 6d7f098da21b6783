#pragma once

#include <string>

// The hidden file an output is written into before it takes its final name. A conversion
// never writes under a final name: a killed process, a crash or a power cut leaves at most
// one of these, which no user or later run mistakes for a finished file. While its run lasts
// the file holds a lock (flock), so a sweep of the folder tells a file left behind by a dead
// run from one that another run is still writing.
namespace cw {

// Whether name (a file name without its folder) has the form of these files.
bool IsOutputTemporaryName(const std::string& name);

// Removes the temporary files of this kind in folder that no run holds locked; nothing else
// is touched (links, other people's files, anything of another name). Returns how many went.
int RemoveStaleOutputTemporaries(const std::string& folder);

class TOutputTemporary {
public:
    TOutputTemporary() = default;
    // Closes the descriptor (ending the lock); the file stays unless Discard or a commit took
    // it.
    ~TOutputTemporary();
    TOutputTemporary(TOutputTemporary&& other) noexcept;
    TOutputTemporary& operator=(TOutputTemporary&& other) noexcept;
    TOutputTemporary(const TOutputTemporary&) = delete;
    TOutputTemporary& operator=(const TOutputTemporary&) = delete;

    // Creates a new locked temporary file in the folder of finalPath, never opening anything
    // that exists. 0, or a negative errno value (the folder's, when it cannot be written).
    int Create(const std::string& finalPath);

    bool Exists() const { return Descriptor_ >= 0; }
    const std::string& Path() const { return Path_; }
    // A new descriptor for writing the file, which the caller owns; negative errno on failure.
    int DuplicateForWriting() const;

    // Flushes the file's data to disk, then gives it finalPath, or the first free
    // NumberedFileName of it when that is taken, without ever replacing a file; the folder
    // is flushed after, so the name survives a power cut. name: the name it took.
    // 0 or a negative errno value; on failure the file stays temporary.
    int CommitKeeping(const std::string& finalPath, std::string& name);
    // As CommitKeeping, but replaces a file under finalPath (in one step: the name never
    // stands for a partial file).
    int CommitReplacing(const std::string& finalPath);
    // Removes the file, unless it was committed.
    void Discard();

private:
    void Close();

    std::string Path_;
    int Descriptor_ = -1; // holds the lock; -1 when there is no file (or it was committed)
};

} // namespace cw
