/*
 * Builds a PDF in a std::string and hands it to replaceFileContents. Every page is encoded to JPEG
 * first, so a failed page stops the export before any output is assembled. The document holds a
 * catalog as object 1, a page tree as object 2, and three objects per page: the page at 3i+3, its
 * content stream at 3i+4 and its image at 3i+5. PdfBuilder records each object's byte offset as
 * its header is written, and the cross-reference table at the end lists those offsets in object
 * order.
 */
#include "session/PdfReport.h"

#include "session/FileReplace.h"

#include <cstdio>
#include <string>

namespace
{
// The PDF assembled in memory, remembering where each object starts for the
// cross-reference table.
struct PdfBuilder
{
    std::string bytes;
    // Index 0 stands for the free entry, so object numbers index this vector directly.
    std::vector<size_t> offsets{0};

    void text (const std::string& s) { bytes += s; }
    void number (long long n) { bytes += std::to_string (n); }

    void writePdfObjectHeader (int n)
    {
        // The table grows when a higher object number first appears; any skipped entries stay 0.
        if ((int) offsets.size () <= n)
            offsets.resize ((size_t) n + 1, 0);
        // The offset is taken before the header text is appended, which is where the
        // cross-reference entry must point.
        offsets[(size_t) n] = bytes.size ();
        number (n);
        text (" 0 obj\n");
    }
};
} // namespace

juce::MemoryBlock encodePageJpeg (const juce::Image& page, float quality)
{
    juce::MemoryBlock block;
    // A null image yields an empty block, and writePdfReport treats an empty block as a failed
    // page.
    if (page.isNull ())
        return block;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (quality);
    juce::MemoryOutputStream out (block, false);
    if (!jpeg.writeImageToStream (page, out))
        return {};
    out.flush ();
    return block;
}

bool writePdfReport (const std::vector<juce::Image>& pages, const juce::File& file, juce::String& error,
                     float jpegQuality)
{
    if (pages.empty ())
    {
        error = juce::String::fromUTF8 ("PDF로 만들 페이지가 없습니다.");
        return false;
    }

    std::vector<juce::MemoryBlock> jpegs;
    for (const auto& page : pages)
    {
        jpegs.push_back (encodePageJpeg (page, jpegQuality));
        if (jpegs.back ().getSize () == 0)
        {
            error = juce::String::fromUTF8 ("페이지 이미지를 변환하지 못했습니다.");
            return false;
        }
    }

    const int n = (int) pages.size ();
    PdfBuilder pdf;
    pdf.text ("%PDF-1.4\n");
    pdf.text ("%\xE2\xE3\xCF\xD3\n");

    pdf.writePdfObjectHeader (1);
    pdf.text ("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

    pdf.writePdfObjectHeader (2);
    pdf.text ("<< /Type /Pages /Count ");
    pdf.number (n);
    pdf.text (" /Kids [");
    for (int i = 0; i < n; ++i)
    {
        pdf.text (" ");
        pdf.number (3 * i + 3);
        pdf.text (" 0 R");
    }
    pdf.text (" ] >>\nendobj\n");

    // The content stream scales the image's unit square to the 595 by 842 point page, so every
    // image fills the page whatever its pixel size or aspect.
    const std::string content = "q\n595 0 0 842 0 0 cm\n/Im0 Do\nQ\n";
    for (int i = 0; i < n; ++i)
    {
        pdf.writePdfObjectHeader (3 * i + 3);
        pdf.text ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 ");
        // Page 0 uses objects 3, 4 and 5 for its page, stream and image; page 1 uses 6, 7 and 8.
        pdf.number (3 * i + 5);
        pdf.text (" 0 R >> >> /Contents ");
        pdf.number (3 * i + 4);
        pdf.text (" 0 R >>\nendobj\n");

        pdf.writePdfObjectHeader (3 * i + 4);
        pdf.text ("<< /Length ");
        pdf.number ((long long) content.size ());
        pdf.text (" >>\nstream\n");
        pdf.text (content);
        pdf.text ("endstream\nendobj\n");

        const auto& jpeg = jpegs[(size_t) i];
        pdf.writePdfObjectHeader (3 * i + 5);
        pdf.text ("<< /Type /XObject /Subtype /Image /Width ");
        pdf.number (pages[(size_t) i].getWidth ());
        pdf.text (" /Height ");
        pdf.number (pages[(size_t) i].getHeight ());
        pdf.text (" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ");
        // Length counts only the JPEG bytes; the newline written before endstream lies outside it.
        pdf.number ((long long) jpeg.getSize ());
        pdf.text (" >>\nstream\n");
        pdf.bytes.append (static_cast<const char*> (jpeg.getData ()), jpeg.getSize ());
        pdf.text ("\nendstream\nendobj\n");
    }

    const auto xref = pdf.bytes.size ();
    pdf.text ("xref\n0 ");
    // Size is 3n+3, covering objects 0 through 3n+2; one page gives 6.
    pdf.number (3 * n + 3);
    pdf.text ("\n0000000000 65535 f \n");
    for (int obj = 1; obj <= 3 * n + 2; ++obj)
    {
        char entry[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
        // space, n, a space and a line feed.
        std::snprintf (entry, sizeof (entry), "%010llu 00000 n \n", (unsigned long long) pdf.offsets[(size_t) obj]);
        pdf.text (entry);
    }
    pdf.text ("trailer\n<< /Size ");
    pdf.number (3 * n + 3);
    pdf.text (" /Root 1 0 R >>\nstartxref\n");
    pdf.number ((long long) xref);
    pdf.text ("\n%%EOF\n");

    // juce::File::replaceWithData ignores write errors; this writer checks every step.
    if (!replaceFileContents (file, pdf.bytes))
    {
        error = juce::String::fromUTF8 ("PDF 파일을 저장할 수 없습니다. 경로와 쓰기 권한을 확인하세요.");
        return false;
    }
    return true;
}
