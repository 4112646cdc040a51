/*
 * Turns a list of allow entries into a file mode by walking it one parenthesised entry at a time.
 * ipc_sddlToMode() cuts out an entry, splits it at the semicolons, checks the flags, turns the
 * rights into read and write bits and adds them to the group bits when the trustee is a group of
 * users. A form it does not know ends the call with EINVAL and leaves mode as it was, so a list is
 * never half applied.
 */
#include "ipc_sddl.h"

#include <cerrno>
#include <cwchar>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace qx::support {
namespace {

constexpr unsigned kRead = 1, kWrite = 2;

std::vector<std::wstring> split(const std::wstring& text, wchar_t sep) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        // For the last part end is npos, and substr stops at the end of the text; an empty text
        // gives one empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

bool known_flags(const std::wstring& flags) {
    if (flags.size() % 2) return false;
    for (std::size_t i = 0; i < flags.size(); i += 2) {
        const std::wstring f = flags.substr(i, 2);
        if (f != L"OI" && f != L"CI" && f != L"NP" && f != L"IO") return false;
    }
    return true;
}

// Read / write bits of a rights field, or -1.
int rights_bits(const std::wstring& rights) {
    if (rights.size() > 2 && rights[0] == L'0' && (rights[1] == L'x' || rights[1] == L'X')) {
        wchar_t* end = nullptr;
        const unsigned long mask = std::wcstoul(rights.c_str() + 2, &end, 16);
        if (*end) return -1;
        int bits = 0;
        // 0xC0000000 meets both masks and gives read and write.
        if (mask & 0x90000000ul || mask & 0x1) bits |= kRead;   // generic all / read, or read data
        if (mask & 0x50000000ul || mask & 0x2) bits |= kWrite;  // generic all / write, or write data
        return bits;
    }
    if (rights.empty() || rights.size() % 2) return -1;
    int bits = 0;
    for (std::size_t i = 0; i < rights.size(); i += 2) {
        const std::wstring r = rights.substr(i, 2);
        // GX is accepted but adds no bit.
        if (r == L"GA") bits |= kRead | kWrite;
        else if (r == L"GR") bits |= kRead;
        else if (r == L"GW") bits |= kWrite;
        else if (r != L"GX") return -1;
    }
    return bits;
}

}  // namespace

int ipc_sddlToMode(const wchar_t* sddl, mode_t& mode) {
    if (!sddl || std::wcsncmp(sddl, L"D:", 2) != 0) return EINVAL;
    std::wstring rest = sddl + 2;
    mode_t group = 0;
    while (!rest.empty()) {
        if (rest[0] != L'(') return EINVAL;
        const std::size_t close = rest.find(L')');
        if (close == std::wstring::npos) return EINVAL;
        // "(A;;GRGW;;;AU)" splits into A, "", GRGW, "", "" and AU: six fields, read and write for
        // a group, so the mode ends as 0660.
        const auto fields = split(rest.substr(1, close - 1), L';');
        rest.erase(0, close + 1);
        if (fields.size() != 6 || fields[0] != L"A" || !known_flags(fields[1]) || !fields[3].empty() ||
            !fields[4].empty())
            return EINVAL;
        const int bits = rights_bits(fields[2]);
        if (bits < 0) return EINVAL;
        const std::wstring& who = fields[5];
        if (who == L"AU" || who == L"WD" || who == L"BU" || who == L"IU") {
            if (bits & kRead) group |= S_IRGRP;
            if (bits & kWrite) group |= S_IWGRP;
        } else if (who != L"BA" && who != L"SY" && who != L"CO" && who != L"OW") {
            return EINVAL;
        }
    }
    mode = S_IRUSR | S_IWUSR | group;
    return 0;
}

}  // namespace qx::support
