// Writes the MPO template "mpoApp2.dat" that the stereo merge takes its multi-picture segments from: two APP2
// segments of the Multi-Picture Format (CIPA DC-007), little-endian ("II"), one after the other.
//
// The first image's segment, the MP index segment (90 bytes; no byte 0xFF after its marker, so the writer finds the
// split at the second image's marker):
//   0  FF E2, length (big-endian, 88), "MPF\0"
//   8  "II" 2A 00, offset of the first IFD (8)
//   16 MP Index IFD of three entries: MP format version "0100", number of images 2, MP entry list (32 bytes at 50)
//   54 offset of the next IFD (0)
//   58 first MP entry: attributes, size (62, filled in), offset (66, 0), dependent images 70, 72
//   74 second MP entry: attributes, size (78, filled in), offset (82, filled in), dependent images 86, 88
// The second image's segment, the MP attribute segment (58 bytes): the same header and an MP Attribute IFD of the
// format version, the image's number in the set (2) and the base viewpoint's number (1).
// The attributes say "disparity image" of a multi-frame set, the first one representative.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
constexpr uint16_t TYPE_LONG = 4;
constexpr uint16_t TYPE_UNDEFINED = 7;
constexpr uint16_t TAG_MPF_VERSION = 0xB000;
constexpr uint16_t TAG_NUMBER_OF_IMAGES = 0xB001;
constexpr uint16_t TAG_MP_ENTRY = 0xB002;
constexpr uint16_t TAG_INDIVIDUAL_NUM = 0xB101;
constexpr uint16_t TAG_BASE_VIEWPOINT_NUM = 0xB204;
constexpr uint32_t MP_ENTRY_BYTES = 16;
constexpr uint32_t IMAGES = 2;
// Image attribute: bit 29 representative image, type code 0x020002 multi-frame disparity image.
constexpr uint32_t ATTR_REPRESENTATIVE = 1u << 29;
constexpr uint32_t ATTR_DISPARITY = 0x020002;
// Offset of the MP entries from the byte-order field (template offset 58 - 8).
constexpr uint32_t MP_ENTRY_OFFSET = 50;

class CSegment
{
public:
    void U8(uint8_t n) { m_rg.push_back(n); }
    void U16(uint16_t n)
    {
        U8(uint8_t(n));
        U8(uint8_t(n >> 8));
    }
    void U32(uint32_t n)
    {
        U16(uint16_t(n));
        U16(uint16_t(n >> 16));
    }
    void Text(const char* p, size_t n) { m_rg.insert(m_rg.end(), p, p + n); }
    void Entry(uint16_t nTag, uint16_t nType, uint32_t nCount, uint32_t nValue)
    {
        U16(nTag);
        U16(nType);
        U32(nCount);
        U32(nValue);
    }
    void EntryVersion()
    {
        U16(TAG_MPF_VERSION);
        U16(TYPE_UNDEFINED);
        U32(4);
        Text("0100", 4);
    }
    // The APP2 marker, length and MP header (the length is set by Finish).
    void Head()
    {
        U8(0xFF);
        U8(0xE2);
        U16(0);
        Text("MPF\0", 4);
        Text("II\x2A\0", 4);
        U32(8);
    }
    std::vector<uint8_t> Finish()
    {
        const size_t nLength = m_rg.size() - 2;
        m_rg[2] = uint8_t(nLength >> 8); // segment lengths are big-endian
        m_rg[3] = uint8_t(nLength);
        return m_rg;
    }

private:
    std::vector<uint8_t> m_rg;
};

std::vector<uint8_t> IndexSegment()
{
    CSegment s;
    s.Head();
    s.U16(3);
    s.EntryVersion();
    s.Entry(TAG_NUMBER_OF_IMAGES, TYPE_LONG, 1, IMAGES);
    s.Entry(TAG_MP_ENTRY, TYPE_UNDEFINED, IMAGES * MP_ENTRY_BYTES, MP_ENTRY_OFFSET);
    s.U32(0);
    for (uint32_t i = 0; i < IMAGES; ++i)
    {
        s.U32(ATTR_DISPARITY | (i == 0 ? ATTR_REPRESENTATIVE : 0));
        s.U32(0); // size
        s.U32(0); // offset
        s.U16(0); // dependent image 1
        s.U16(0); // dependent image 2
    }
    return s.Finish();
}

std::vector<uint8_t> AttributeSegment()
{
    CSegment s;
    s.Head();
    s.U16(3);
    s.EntryVersion();
    s.Entry(TAG_INDIVIDUAL_NUM, TYPE_LONG, 1, 2);
    s.Entry(TAG_BASE_VIEWPOINT_NUM, TYPE_LONG, 1, 1);
    s.U32(0);
    return s.Finish();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mkmpo <output file>\n");
        return 2;
    }
    const std::filesystem::path path(argv[1]);
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::vector<uint8_t> rg = IndexSegment();
    const std::vector<uint8_t> rgAttributes = AttributeSegment();
    rg.insert(rg.end(), rgAttributes.begin(), rgAttributes.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rg.data()), std::streamsize(rg.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "mkmpo: %s not written\n", argv[1]);
        return 1;
    }
    return 0;
}
