// The bytes of a contacts file for a store that reads its cards only when
// they are asked for, and so keeps the file for its own life. Each system
// has its own: file_bytes_posix.cpp maps a regular file into memory (no
// copy of it is made, and a card is copied out when it is read);
// file_bytes_windows.cpp reads the file into memory. What cannot be mapped
// is read into memory with whole_file::read, whose messages the failures
// are. One thread uses an object at a time (guarded runs its own).
#ifndef TROVANEL_READERS_CONTACTS_FILE_BYTES_H
#define TROVANEL_READERS_CONTACTS_FILE_BYTES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace contacts_internal {

class FileBytes {
  public:
    FileBytes() = default;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    ~FileBytes();

    // Opens the regular file at path, of at most limit bytes: "" when its
    // bytes are there, else why not, as whole_file::read says it ("PATH: it
    // is a FIFO, not a regular file", ...). Called once.
    std::string open(const char *path, std::size_t limit);

    // The file's bytes as they were opened; read them only inside guarded.
    std::string_view bytes() const { return bytes_; }

    // Calls read(context, part), which may read bytes(), for each part
    // from 0 to parts - 1, all at once on threads of their own where the
    // system has them, and gives true; false when the file was cut shorter
    // under the mapping, so that a byte read faulted: that part's read
    // stopped there. read must keep no object with a destructor of its own
    // on its stack, since it is left without unwinding.
    bool guarded(std::size_t parts, void (*read)(void *context, std::size_t part),
                 void *context) const;

    // How many parts a read of all the bytes is best cut into for guarded:
    // 1 where more would not be faster.
    std::size_t parts() const;

    // Copies size bytes from `at` into out; false when the file was changed
    // or cut since it was opened (out is then left to be thrown away).
    bool copy(std::size_t at, std::size_t size, std::string &out) const;

  private:
    std::string_view bytes_;
    std::string read_; // the bytes when they were read rather than mapped
    void *mapped_ = nullptr;
    int descriptor_ = -1;
    long long size_ = 0; // and the time of the last change, when opened
    long long changed_seconds_ = 0;
    long changed_nanoseconds_ = 0;
};

} // namespace contacts_internal

#endif
