#include "main/job_file.hpp"

#include "core/utf8.hpp"
#include "main/worker_plan.hpp"
#include "planner/planner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VOP_JOB_FILE_WIDE 1
#endif

namespace vop::desktop {

namespace {

// The longest escape: a surrogate pair, "\uD83D\uDE00".
constexpr std::size_t kJobEscapeBytes = 12;

// pread to the end of `room` or of the file, again after an interruption: the bytes read, or
// nothing on an error.
std::optional<std::size_t> job_file_read_at(int fd, char* to, std::size_t room, std::uint64_t at) {
    std::size_t got = 0;
    while (got < room) {
        const ssize_t n = pread(fd, to + got, room - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

int job_file_hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c |= 0x20;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The set bits of a block's mask of `\n` escapes: rarely more than one, and this baseline has
// no popcount instruction.
std::size_t job_file_bits_set(unsigned mask) {
    std::size_t count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

#if defined(VOP_JOB_FILE_WIDE)
// The plain run's blocks of 32 bytes, where the processor has them (the baseline is 16): from
// `at` while 33 bytes are left, `newlines` counted on; where the first stop is, or the end of
// the last whole block with `stopped` false.
__attribute__((target("avx2,popcnt"))) const unsigned char* job_file_plain_run_wide(
    const unsigned char* at, const unsigned char* end, std::size_t& newlines, bool& stopped) {
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i slash = _mm256_set1_epi8('\\');
    const __m256i letter_n = _mm256_set1_epi8('n');
    const __m256i below = _mm256_set1_epi8(0x20);
    stopped = false;
    while (end - at >= 33) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i slashes = _mm256_cmpeq_epi8(v, slash);
        const auto stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), slashes), _mm256_cmpgt_epi8(below, v))));
        const auto pairs = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(slashes, _mm256_cmpeq_epi8(after, letter_n))));
        const std::uint32_t others = stops & ~pairs;
        if (others != 0) {
            const unsigned before = static_cast<unsigned>(__builtin_ctz(others));
            newlines += static_cast<std::size_t>(__builtin_popcount(pairs & ((1u << before) - 1)));
            stopped = true;
            return at + before;
        }
        newlines += static_cast<std::size_t>(__builtin_popcount(pairs));
        at += 32 + ((pairs >> 31) & 1);
    }
    return at;
}

// Asked at start-up, before any constructor that could read a job runs.
const bool job_file_has_wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}();
#endif

// The length of the run at `p`, up to `end`, of bytes a JSON string holds as they are
// (printable ASCII but the quote and the backslash) and of whole `\n` escapes (a program's
// line ends, one a line), with the count of those escapes in `newlines`.
std::size_t job_file_plain_run(const unsigned char* p, const unsigned char* end, std::size_t& newlines) {
    const unsigned char* at = p;
    newlines = 0;
#if defined(VOP_JOB_FILE_WIDE)
    if (job_file_has_wide) {
        bool stopped = false;
        at = job_file_plain_run_wide(at, end, newlines, stopped);
        if (stopped) return static_cast<std::size_t>(at - p);
    }
#endif
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    const __m128i letter_n = _mm_set1_epi8('n');
    const __m128i below = _mm_set1_epi8(0x20);
    // 17 bytes: a backslash at a block's last byte is read with the byte after it.
    while (end - at >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i slashes = _mm_cmpeq_epi8(v, slash);
        // Bytes of 0x80 or more are negative, as are those below 0x20 once compared signed.
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), slashes), _mm_cmpgt_epi8(below, v))));
        // A backslash before an `n` opens a whole `\n`, unless it closes a `\\`: then the
        // backslash before it is a stop, met first.
        const unsigned pairs =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(slashes, _mm_cmpeq_epi8(after, letter_n))));
        const unsigned others = stops & ~pairs;
        if (others != 0) {
            const unsigned before = static_cast<unsigned>(__builtin_ctz(others));
            newlines += job_file_bits_set(pairs & ((1u << before) - 1));
            return static_cast<std::size_t>(at - p) + before;
        }
        newlines += job_file_bits_set(pairs);
        at += 16 + ((pairs >> 15) & 1);
    }
#endif
    while (at < end && *at >= 0x20 && *at < 0x80 && *at != '"' && *at != '\\') ++at;
    return static_cast<std::size_t>(at - p);
}

// Whether `c` follows a backslash as one of JSON's escapes of one character (not `u`).
bool job_file_simple_escape(unsigned char c) {
    switch (c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        default: return false;
    }
}

// The UTF-8 length of a code point below 0x110000.
std::size_t job_file_utf8_bytes(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

// The scan of one pass over the file: strings followed escape by escape and byte by byte, as
// the strict reader reads them (allowing noncharacters, as the worker's reader does). A string's
// bytes go to the document once it has closed short of being left out (from the block, or read
// again from the file `fd`), never as they come: a copy grown toward `least_string` held up to
// three times that, in pages the allocator then kept for the whole job.
class JobFileScan {
public:
    JobFileScan(int fd, const JobFileReading& reading) : fd_(fd), reading_(reading) {}

    // Takes the next bytes; false once the file is not as a sound job's is.
    bool take(const unsigned char* p, std::size_t n, std::uint64_t offset) {
        const unsigned char* const start = p;
        const unsigned char* const end = p + n;
        const auto at = [&](const unsigned char* q) { return offset + static_cast<std::uint64_t>(q - start); };
        while (p < end) {
            switch (state_) {
                case State::Outside: {
                    const unsigned char* quote =
                        static_cast<const unsigned char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    const unsigned char* stop = quote != nullptr ? quote + 1 : end;
                    document_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(stop - p));
                    if (quote != nullptr) {
                        state_ = State::Plain;
                        string_from_ = at(stop);
                        decoded_ = 0;
                    }
                    p = stop;
                    break;
                }
                case State::Plain: {
                    std::size_t newlines = 0;
                    const std::size_t run = job_file_plain_run(p, end, newlines);
                    decoded_ += run - newlines;
                    p += run;
                    if (p == end) break;
                    const unsigned char c = *p;
                    if (c == '"') {
                        if (!close_string(at(p), start, offset)) return false;
                        state_ = State::Outside;
                        ++p;
                        break;
                    }
                    if (c < 0x20) return false;
                    // The common escape (a program's `\n`) read here whole, when both its bytes are.
                    if (c == '\\' && end - p >= 2 && job_file_simple_escape(p[1])) {
                        ++decoded_;
                        p += 2;
                        break;
                    }
                    ++p;
                    if (c == '\\') {
                        state_ = State::Escape;
                    } else if (!utf8_lead(c)) {
                        return false;
                    }
                    break;
                }
                case State::Escape: {
                    const unsigned char c = *p;
                    ++p;
                    if (c == 'u') {
                        state_ = State::Hex;
                        hex_left_ = 4;
                        code_ = 0;
                        break;
                    }
                    if (!job_file_simple_escape(c)) return false;
                    ++decoded_;
                    state_ = State::Plain;
                    break;
                }
                case State::Hex: {
                    const int h = job_file_hex_value(*p);
                    if (h < 0) return false;
                    ++p;
                    code_ = code_ * 16 + static_cast<char32_t>(h);
                    if (--hex_left_ != 0) break;
                    if (!escaped_code()) return false;
                    break;
                }
                case State::LowSlash:
                case State::LowU: {
                    const unsigned char want = state_ == State::LowSlash ? '\\' : 'u';
                    if (*p != want) return false;
                    ++p;
                    if (state_ == State::LowSlash) {
                        state_ = State::LowU;
                    } else {
                        state_ = State::Hex;
                        hex_left_ = 4;
                        code_ = 0;
                    }
                    break;
                }
                case State::Continuation: {
                    const unsigned char c = *p;
                    if (c < low_ || c > high_) return false;
                    ++p;
                    ++decoded_;
                    low_ = 0x80;
                    high_ = 0xBF;
                    if (--continuations_ == 0) state_ = State::Plain;
                    break;
                }
            }
        }
        return true;
    }

    // The scan's answer once the file has ended.
    std::optional<ScannedJobFile> finish() {
        if (state_ != State::Outside || !left_out_) return std::nullopt;
        ScannedJobFile scanned;
        scanned.document = std::move(document_);
        scanned.string_from = left_from_;
        scanned.string_to = left_to_;
        scanned.text_bytes = left_bytes_;
        return scanned;
    }

private:
    enum class State { Outside, Plain, Escape, Hex, LowSlash, LowU, Continuation };

    // The string that closes at `quote_offset`, into the document: left out when it is the first
    // long enough, else its bytes as written, from the block that began at `block_offset` when
    // they are all in it. False when the file no longer gives them.
    bool close_string(std::uint64_t quote_offset, const unsigned char* block, std::uint64_t block_offset) {
        const std::uint64_t length = quote_offset - string_from_;
        if (!left_out_ && length >= reading_.least_string) {
            left_out_ = true;
            left_from_ = string_from_;
            left_to_ = quote_offset;
            left_bytes_ = decoded_;
            document_ += kLeftOutWritten;
        } else if (string_from_ >= block_offset) {
            document_.append(reinterpret_cast<const char*>(block) + (string_from_ - block_offset), length);
        } else {
            const std::size_t kept = document_.size();
            document_.resize(kept + static_cast<std::size_t>(length));
            const auto got = job_file_read_at(fd_, document_.data() + kept, static_cast<std::size_t>(length), string_from_);
            if (!got || *got != length) return false;
        }
        document_ += '"';
        return true;
    }

    // A lead byte of 0x80 or more: the continuations it needs and the range of the first.
    bool utf8_lead(unsigned char c) {
        low_ = 0x80;
        high_ = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            continuations_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            continuations_ = 2;
            if (c == 0xE0) low_ = 0xA0;
            if (c == 0xED) high_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            continuations_ = 3;
            if (c == 0xF0) low_ = 0x90;
            if (c == 0xF4) high_ = 0x8F;
        } else {
            return false;
        }
        ++decoded_;
        state_ = State::Continuation;
        return true;
    }

    // Four hex digits read into code_: a character, or the high half of a pair.
    bool escaped_code() {
        if (awaiting_low_) {
            awaiting_low_ = false;
            if (code_ < 0xDC00 || code_ > 0xDFFF) return false;
            decoded_ += 4;
            state_ = State::Plain;
            return true;
        }
        if (code_ >= 0xDC00 && code_ <= 0xDFFF) return false;
        if (code_ >= 0xD800 && code_ <= 0xDBFF) {
            awaiting_low_ = true;
            state_ = State::LowSlash;
            return true;
        }
        decoded_ += job_file_utf8_bytes(code_);
        state_ = State::Plain;
        return true;
    }

    int fd_;
    const JobFileReading& reading_;
    State state_ = State::Outside;
    std::string document_;
    std::uint64_t string_from_ = 0;  // the file offset of the open string's first byte
    std::uint64_t decoded_ = 0;
    bool left_out_ = false;
    std::uint64_t left_from_ = 0;
    std::uint64_t left_to_ = 0;
    std::uint64_t left_bytes_ = 0;
    unsigned hex_left_ = 0;
    char32_t code_ = 0;
    bool awaiting_low_ = false;
    unsigned continuations_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// How many strings and member names of `value` read kLeftOutString.
std::size_t job_file_left_out_count(const Json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>() == kLeftOutString ? 1 : 0;
    std::size_t count = 0;
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) count += (name == kLeftOutString) + job_file_left_out_count(member);
    } else if (value.is_array()) {
        for (const Json& item : value) count += job_file_left_out_count(item);
    }
    return count;
}

}  // namespace

std::optional<ScannedJobFile> scan_job_file(int fd, std::uint64_t from, std::uint64_t to, const JobFileReading& reading) {
    JobFileScan scan(fd, reading);
    std::vector<char> block(std::max<std::size_t>(reading.block, 1));
    for (std::uint64_t at = from; at < to;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), to - at));
        const auto got = job_file_read_at(fd, block.data(), want, at);
        if (!got || *got != want) return std::nullopt;
        if (!scan.take(reinterpret_cast<const unsigned char*>(block.data()), want, at)) return std::nullopt;
        at += want;
    }
    // A file that grew while it was read is not the one scanned.
    char extra = 0;
    const auto more = job_file_read_at(fd, &extra, 1, to);
    if (!more || *more != 0) return std::nullopt;
    return scan.finish();
}

bool left_out_string_is_program(const Json& document) {
    if (!document.is_object()) return false;
    const auto request = document.find("request");
    if (request == document.end() || !request->is_object()) return false;
    const auto qasm = request->find("qasm");
    return qasm != request->end() && qasm->is_string() && qasm->get_ref<const std::string&>() == kLeftOutString &&
           job_file_left_out_count(document) == 1;
}

JobStringFeed::JobStringFeed(int fd, std::uint64_t from, std::uint64_t to, std::size_t block)
    : fd_(fd), next_(from), to_(to), raw_(std::max(block, kJobEscapeBytes) + kJobEscapeBytes) {}

// The unread bytes moved to the front and the rest of the room filled from the file.
bool JobStringFeed::refill() {
    const std::size_t left = end_ - begin_;
    std::memmove(raw_.data(), raw_.data() + begin_, left);
    begin_ = 0;
    end_ = left;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(raw_.size() - left, to_ - next_));
    if (want == 0) return true;
    const auto got = job_file_read_at(fd_, raw_.data() + end_, want, next_);
    if (!got || *got != want) return false;
    end_ += want;
    next_ += want;
    return true;
}

std::optional<std::size_t> JobStringFeed::read(char* to, std::size_t room) {
    std::size_t out = 0;
    while (out < room && pending_from_ < pending_to_) to[out++] = pending_[pending_from_++];
    while (out < room) {
        // An escape is decoded whole: its bytes all here, or the string's end reached.
        if (begin_ == end_ || (raw_[begin_] == '\\' && end_ - begin_ < kJobEscapeBytes && next_ < to_)) {
            if (next_ >= to_ && begin_ == end_) break;
            if (!refill()) return std::nullopt;
            if (begin_ == end_) break;
        }
        const char* const raw = raw_.data();
#if defined(__SSE2__)
        // Plain bytes and `\n` escapes a block of 16 at a time, while both sides have room for
        // one: the block is stored whole and the next escape's byte written over it.
        if (room - out >= 16 && end_ - begin_ >= 17) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + begin_));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + out), v);
            const unsigned slashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
            if (slashes == 0) {
                out += 16;
                begin_ += 16;
                continue;
            }
            const unsigned run = static_cast<unsigned>(__builtin_ctz(slashes));
            out += run;
            begin_ += run;
            if (raw[begin_ + 1] == 'n') {
                to[out++] = '\n';
                begin_ += 2;
                continue;
            }
            // Another escape: decoded below once the loop's head has seen it whole.
            if (run != 0) continue;
        }
#endif
        if (raw[begin_] != '\\') {
            const std::size_t most = std::min(end_ - begin_, room - out);
            const void* slash = std::memchr(raw + begin_, '\\', most);
            const std::size_t run = slash != nullptr ? static_cast<std::size_t>(static_cast<const char*>(slash) - (raw + begin_)) : most;
            std::memcpy(to + out, raw + begin_, run);
            out += run;
            begin_ += run;
            continue;
        }
        const std::size_t have = end_ - begin_;
        if (have < 2) return std::nullopt;
        const char kind = raw[begin_ + 1];
        char decoded[4];
        std::size_t length = 1;
        std::size_t used = 2;
        switch (kind) {
            case '"': decoded[0] = '"'; break;
            case '\\': decoded[0] = '\\'; break;
            case '/': decoded[0] = '/'; break;
            case 'b': decoded[0] = '\b'; break;
            case 'f': decoded[0] = '\f'; break;
            case 'n': decoded[0] = '\n'; break;
            case 'r': decoded[0] = '\r'; break;
            case 't': decoded[0] = '\t'; break;
            case 'u': {
                auto hex4 = [&](std::size_t at, char32_t& code) {
                    if (have < at + 4) return false;
                    code = 0;
                    for (std::size_t i = 0; i < 4; ++i) {
                        const int h = job_file_hex_value(static_cast<unsigned char>(raw[begin_ + at + i]));
                        if (h < 0) return false;
                        code = code * 16 + static_cast<char32_t>(h);
                    }
                    return true;
                };
                char32_t code = 0;
                if (!hex4(2, code)) return std::nullopt;
                used = 6;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    char32_t low = 0;
                    if (have < 12 || raw[begin_ + 6] != '\\' || raw[begin_ + 7] != 'u' || !hex4(8, low) || low < 0xDC00 ||
                        low > 0xDFFF) {
                        return std::nullopt;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    used = 12;
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return std::nullopt;
                }
                std::string bytes;
                utf8_append(bytes, code);
                length = bytes.size();
                std::memcpy(decoded, bytes.data(), length);
                break;
            }
            default: return std::nullopt;
        }
        begin_ += used;
        std::size_t i = 0;
        for (; i < length && out < room; ++i) to[out++] = decoded[i];
        pending_from_ = 0;
        pending_to_ = 0;
        for (; i < length; ++i) pending_[pending_to_++] = decoded[i];
    }
    return out;
}

bool write_job_file_answer(int fd, const AnswerSink& sink, AfterAnswer after, const JobFileReading& reading) {
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return false;
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0 || file.st_size < start) return false;
    const auto from = static_cast<std::uint64_t>(start);
    const auto to = static_cast<std::uint64_t>(file.st_size);
    if (to - from < reading.least_string) return false;
    auto scanned = scan_job_file(fd, from, to, reading);
    if (!scanned) return false;
    auto job = read_worker_job(scanned->document);
    if (!job || !left_out_string_is_program(*read_json_text(scanned->document))) return false;
    job->request["qasm"] = std::string();
    std::string().swap(scanned->document);
    JobStringFeed feed(fd, scanned->string_from, scanned->string_to, reading.block);
    auto fed = qasm::FedText::reserve(scanned->text_bytes, feed, reading.piece);
    if (!fed) return false;
    auto run = planner::run_planned_fed_job(job->request, job->job_bytes, *fed);
    fed.reset();
    if (!run) return false;
    write_run_answer(WorkerRun{write_plan(run->plan), std::move(run->result)}, sink, after);
    return true;
}

}  // namespace vop::desktop
