/*
 * Replaces a file's bytes by writing them to a hidden temporary file beside the target, flushing
 * that file to disk and renaming it over the target, so the target holds either its old bytes or
 * all of the new ones. toCrLfUtf8 turns text into UTF-8 with CR LF line endings, ready for that
 * write.
 */
#include "session/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool writeAll (int fd, const char* data, size_t numBytes)
{
    // Loops because write may accept fewer bytes than asked. A signal interruption is retried, and
    // a zero-byte write counts as failure so the loop cannot spin.
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}
} // namespace

bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File () || target.isDirectory ())
        return false;

    // Removes the temporary file when it goes out of scope, whatever happened.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    const auto tempPath = temp.getFile ().getFullPathName ();

    // O_EXCL makes the open fail if something already sits at the path, instead of writing through
    // it.
    const int fd = ::open (tempPath.toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;

    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes);
    ok = ok && ::fsync (fd) == 0;
    // close is called before ok is tested, so the descriptor is closed even after a failed write
    // or fsync.
    ok = (::close (fd) == 0) && ok;
    ok = ok && std::rename (tempPath.toRawUTF8 (), target.getFullPathName ().toRawUTF8 ()) == 0;
    return ok;
}

bool replaceFileContents (const juce::File& target, const std::string& bytes)
{
    return replaceFileContents (target, bytes.data (), bytes.size ());
}

std::string toCrLfUtf8 (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8 ();
    std::string out;
    out.reserve (text.getNumBytesAsUTF8 () + 64);
    char previous = 0;
    for (const char* p = utf8; *p != 0; ++p)
    {
        // A newline gets a CR only when none precedes it, so "a\nb\r\nc" becomes "a\r\nb\r\nc".
        // The loop stops at the first NUL byte.
        if (*p == '\n' && previous != '\r')
            out += '\r';
        out += *p;
        previous = *p;
    }
    return out;
}
