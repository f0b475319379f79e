#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "store/records.h"
#include "wire/record_readers.h"

namespace wexo {

// Receives the entries of a sync answer in the order the merge takes them:
// projects, contexts, tags, contacts, then tasks. A handler that returns
// false stops the reading.
class SyncAnswerVisitor {
public:
    virtual ~SyncAnswerVisitor() = default;
    virtual bool Project(ProjectRecord& project) = 0;
    virtual bool Context(ContextRecord& context) = 0;
    virtual bool Tag(TagRecord& tag) = 0;
    virtual bool Contact(ContactRecord& contact) = 0;
    // The entry read over an empty record (the flags of WireTask tell which
    // lists and whether the repeat rule it carried) and its "revision"
    // member (0 when absent or not an integer).
    virtual bool Task(WireTask& task, std::int64_t revision) = 0;
    // After the entries of one collection, with their count.
    virtual bool CollectionDone(const char* collection, std::size_t entries) = 0;
};

// A sync answer read in place, entry by entry, without a document tree.
// The records are the ones the readers of record_readers.h give for the
// same text. Text that is not plain JSON of a sync answer (comments,
// content after the answer, invalid UTF-8 or escapes, a member given twice,
// deep nesting, numbers beyond 64 bits, no "resources" object or no
// readable "server_time") is left to ParseJson and those readers, which
// decide what it is.
class SyncAnswerStream {
public:
    // Takes the text to read; it is grown by the reader's padding, without a
    // copy when its capacity allows.
    explicit SyncAnswerStream(std::string& text);
    ~SyncAnswerStream();
    SyncAnswerStream(const SyncAnswerStream&) = delete;
    SyncAnswerStream& operator=(const SyncAnswerStream&) = delete;

    // Reads the whole text once without handing anything over: true when
    // Read() will read it.
    bool Check();
    // The answer's "server_time", known after Check().
    UnixTime ServerTime() const { return m_tServerTime; }
    // Hands every entry to the visitor. False when the visitor stopped or
    // the text could not be read (never after a Check() that passed).
    bool Read(SyncAnswerVisitor& visitor);

    // The extra bytes the reader needs after the text.
    static std::size_t Padding();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    UnixTime m_tServerTime = 0;
};

// A text's capacity made large enough for the stream reader, once its
// final size is known (reserves before a body is read).
void ReserveForStream(std::string& text, std::size_t size);

}  // namespace wexo
