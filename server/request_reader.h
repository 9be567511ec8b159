// Where one HTTP/1.x request ends in the bytes a connection has read, found
// as they arrive and before any of them is handed on. Only what framing
// needs is looked at: the request line, the end of the head, the length of
// the body and whether the client waits for "100 Continue". Every limit is
// checked on what has come so far, so a connection never holds more than the
// head limit of an unfinished head, and a head that breaks a rule is refused
// with the status that says which, before the rest of it is read. No I/O:
// the connection loop feeds it and the fuzz target drives it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

struct RequestLimits {
    std::size_t maxHead = 16 << 10;  // request line and header lines together
    std::size_t maxLine = 8 << 10;   // one line, the request line included
    std::size_t maxHeaders = 64;     // header lines
    std::size_t maxBody = 4096;      // bytes after the head, on every route
    // POST to this path (also with the doubled leading slash the game
    // writes) may carry up to maxUploadBody instead; empty: no such path.
    std::string_view uploadPath;
    std::size_t maxUploadBody = 0;
};

class RequestReader {
public:
    enum class Status { NeedMore, Ready, Refused };

    explicit RequestReader(const RequestLimits &limits) : limits_(limits) {}

    // Looks at `bytes`, which start at this request's first byte and hold
    // what has been read so far (possibly with later requests after it).
    // Each call goes on from where the last one stopped, so `bytes` must
    // only have grown since. Once it returns Ready or Refused it keeps
    // doing so until Reset.
    Status Scan(std::string_view bytes);
    // Starts over for the next request.
    void Reset() { *this = RequestReader(limits_); }

    // After Ready: the whole request is the first Size() bytes.
    std::size_t Size() const { return headSize_ + bodySize_; }
    // Once the head is whole: its size and what comes after it.
    bool HeadDone() const { return headSize_ > 0; }
    std::size_t HeadSize() const { return headSize_; }
    std::size_t BodySize() const { return bodySize_; }
    // The client waits for "100 Continue" before it sends the body.
    bool ExpectsContinue() const { return expectContinue_; }
    // After Refused: 400, 411, 413, 414 or 431.
    int Refusal() const { return refusal_; }
    // How many bytes more are worth reading for this request: up to the
    // first refusal of an overlong head, or exactly the rest of the body.
    std::size_t Wanted(std::size_t have) const;

    // Method and path (never the query) of a request read in part or in
    // whole, as far as they have come, for the log: "-" where not known.
    static void Describe(std::string_view bytes, std::string &method, std::string &path);

private:
    Status Refuse(int status) {
        refusal_ = status;
        return status_ = Status::Refused;
    }
    Status RequestLine(std::string_view line);
    Status HeaderLine(std::string_view line);
    Status EndOfHead(std::size_t size);

    RequestLimits limits_;
    Status status_ = Status::NeedMore;
    std::size_t skipped_ = 0;    // empty lines before the request line
    std::size_t lineStart_ = 0;  // where the line being read starts
    std::size_t scanned_ = 0;    // bytes already searched for a line end
    std::size_t lines_ = 0;      // lines read, the request line included
    std::size_t headSize_ = 0, bodySize_ = 0;
    bool sawLength_ = false, chunked_ = false, expectContinue_ = false, upload_ = false;
    int refusal_ = 0;
};

}  // namespace scores
