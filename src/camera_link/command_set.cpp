// The property layer: CameraGetProperty and CameraSetProperty over the stored mode record, the
// camera's registers, the information block and raw register requests.
#include "camera_link/camera_link.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame_decoder/pixel_convert.h"

namespace {

// A failure of one property or register request; the message names it for a log.
Status RequestFailure(Cause cause, const char* kind, unsigned id, const std::string& detail)
{
    // Gives texts such as "property 5: cannot be set", so a log line can be read without knowing
    // which call failed.
    return Failure(cause, std::string(kind) + " " + std::to_string(id) + ": " + detail);
}

Status PropertyFailure(Cause cause, unsigned id, const std::string& detail)
{
    return RequestFailure(cause, "property", id, detail);
}

Status NullBuffer(unsigned id, unsigned size)
{
    return PropertyFailure(Cause::BadArgument, id, "no buffer for " + std::to_string(size) + " bytes");
}

// ---- Property table ------------------------------------------------------------------------

// How a get answers: with the stored field, or with a live read of the register.
enum class GetFrom : uint8_t { STORED, LIVE };
// How a set works: by its own rule in SetPropertyById (or not at all), or by storing the value
// in the field (when there is one) and writing it to the register (when there is one).
enum class SetBy : uint8_t { OWN_RULE, STORE_AND_WRITE };

// One row drives both directions. A STORED row needs a field, because GetPropertyById follows the
// pointer unchecked, and a LIVE row needs a register. An OWN_RULE row without a case in
// SetPropertyById is read-only, as PROP_MAX_WIDTH and PROP_R14 are.
struct PropertyEntry {
    unsigned id;
    uint16_t CameraModeRecord::*field;  // the stored value; null for register-only properties
    int reg;                            // the register read or written; 0 for none
    // PROP_PARAM1, PROP_PARAM2 and PROP_R37 have a field and yet are LIVE: a get returns what the
    // camera holds, which can differ from the value last set.
    GetFrom get;
    SetBy set;
};

// Every property of the mode record and every register property, except the link's own
// (PROP_ENABLE, PROP_FRAME_BYTES), the information block and raw register requests.
constexpr PropertyEntry PROPERTIES[] = {
    {PROP_R01, &CameraModeRecord::r01, 1, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_WINDOW_X, &CameraModeRecord::windowX, 31, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_WINDOW_Y, &CameraModeRecord::windowY, 32, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_TONE_LEVEL, &CameraModeRecord::toneLevel, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_R48, &CameraModeRecord::r48, 48, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_PARAM2, &CameraModeRecord::param2, 4, GetFrom::LIVE, SetBy::STORE_AND_WRITE},
    {PROP_R05, &CameraModeRecord::r05, 5, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_STREAM, &CameraModeRecord::stream, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_COMPRESS, &CameraModeRecord::compress, 0, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_QUALITY, &CameraModeRecord::quality, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_COMMAND, &CameraModeRecord::command, 7, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R09, &CameraModeRecord::r09, 9, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_FORMAT, &CameraModeRecord::format, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_TONE_CURVE, &CameraModeRecord::toneCurve, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_R15, &CameraModeRecord::r15, 15, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R17, &CameraModeRecord::r17, 17, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R18, &CameraModeRecord::r18, 18, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R19, &CameraModeRecord::r19, 19, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R20, &CameraModeRecord::r20, 20, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_RESOLUTION, &CameraModeRecord::windowMarker, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_WIDTH, &CameraModeRecord::width, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_HEIGHT, &CameraModeRecord::height, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_WINDOW_WIDTH, &CameraModeRecord::windowWidth, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_WINDOW_HEIGHT, &CameraModeRecord::windowHeight, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_BEST_RESOLUTION, &CameraModeRecord::bestResolution, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_MAX_WIDTH, &CameraModeRecord::maxWidth, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_MAX_HEIGHT, &CameraModeRecord::maxHeight, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_PARAM1, &CameraModeRecord::param1, 26, GetFrom::LIVE, SetBy::STORE_AND_WRITE},
    {PROP_R35, &CameraModeRecord::r35, 35, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R36, &CameraModeRecord::r36, 36, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_R02, &CameraModeRecord::r02, 2, GetFrom::STORED, SetBy::STORE_AND_WRITE},
    {PROP_SCALE, &CameraModeRecord::scale, 0, GetFrom::STORED, SetBy::OWN_RULE},
    {PROP_R42, nullptr, 42, GetFrom::LIVE, SetBy::STORE_AND_WRITE},
    {PROP_R14, nullptr, 14, GetFrom::LIVE, SetBy::OWN_RULE},
    {PROP_R37, &CameraModeRecord::r37, 37, GetFrom::LIVE, SetBy::OWN_RULE},
    {PROP_R08, nullptr, 8, GetFrom::LIVE, SetBy::OWN_RULE},
    {PROP_R16, nullptr, 16, GetFrom::LIVE, SetBy::OWN_RULE},
};

// A linear search that returns the first match, so ids must stay unique in the table. The pointer
// leads into static data and needs no release. Null covers unknown ids and those handled outside
// the table, such as PROP_ENABLE.
const PropertyEntry* FindProperty(unsigned id)
{
    for (const PropertyEntry& p : PROPERTIES)
        if (p.id == id)
            return &p;
    return nullptr;
}

// ---- Information texts ---------------------------------------------------------------------

const char16_t* InfoText(const DeviceInfoBlock& info, unsigned id)
{
    // The narrow and the wide id of a text share one field; IsWideText later decides the form it
    // is returned in.
    switch (id) {
    case PROP_INFO_TEXT_1:
    case PROP_INFO_TEXT_1_W:
        return info.text1;
    case PROP_INFO_TEXT_2:
    case PROP_INFO_TEXT_2_W:
        return info.text2;
    case PROP_INFO_TEXT_3:
    case PROP_INFO_TEXT_3_W:
        return info.text3;
    default:
        // Null tells GetPropertyById that the id is not a text, so it goes on to its other checks.
        return nullptr;
    }
}

bool IsWideText(unsigned id)
{
    return id == PROP_INFO_TEXT_1_W || id == PROP_INFO_TEXT_2_W || id == PROP_INFO_TEXT_3_W;
}

// Length in units of a text field, which a driver may have left unterminated: at most 255.
int TextLength(const char16_t* text)
{
    // The limit is tested before the unit is read, so nothing beyond unit 254 is touched, and a
    // longer or unterminated text is cut at 255 units.
    int n = 0;
    while (n < 255 && text[n] != 0)
        ++n;
    return n;
}

// UTF-16 to UTF-8 (the narrow texts' encoding here); unpaired surrogates become U+FFFD.
// Writes at most `capacity` bytes; returns the bytes the whole text needs, terminator included.
size_t ToNarrow(const char16_t* text, int length, char* out, size_t capacity)
{
    // n counts the bytes the text needs, not the bytes written. That lets GetText call this with a
    // null buffer and capacity 0 to measure first, then again to convert.
    size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n < capacity)
            out[n] = static_cast<char>(c);
        ++n;
    };
    for (int i = 0; i < length; ++i) {
        uint32_t cp = text[i];
        // Joins a surrogate pair into one code point: D83D DE00 becomes 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The test of i + 1 against the length keeps the look-ahead inside the
        // text, so a high surrogate in the last unit falls through to the replacement below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is used up here; without this step the next round would see it as
            // unpaired.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The size of the code point picks one to four bytes, the lead byte taking the top bits
        // and each later byte six more. U+00E9 gives C3 A9, and U+20AC gives E2 82 AC.
        if (cp < 0x80) {
            put(static_cast<unsigned char>(cp));
        } else if (cp < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (cp >> 6)));
            put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            put(static_cast<unsigned char>(0xE0 | (cp >> 12)));
            put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xF0 | (cp >> 18)));
            put(static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
        }
    }
    // The terminator goes through put as well, so it is part of the returned count and is held to
    // the capacity.
    put(0);
    return n;
}

// The two forms treat a short buffer differently: a wide text is cut to fit and reported as a
// success, while a narrow one is refused. The id must be one that InfoText knows, since its result
// is used here without a null check.
Status GetText(const DeviceInfoBlock& info, unsigned id, void* buffer, unsigned size, unsigned* count)
{
    const char16_t* text = InfoText(info, id);
    const int length = TextLength(text);
    const bool wide = IsWideText(id);
    // Bytes with terminator: a text of five ASCII letters needs 12 wide or 6 narrow. The narrow
    // size comes from a measuring pass, because the UTF-8 length depends on the characters.
    const unsigned needed =
        wide ? static_cast<unsigned>(length + 1) * 2 : static_cast<unsigned>(ToNarrow(text, length, nullptr, 0));
    // A size of 0 asks for the bytes the text needs.
    if (size == 0) {
        // Comes before the null check, so a caller can ask for the size without having a buffer
        // yet.
        if (count != nullptr)
            *count = needed;
        return Success();
    }
    if (buffer == nullptr)
        return NullBuffer(id, size);
    // Zeroing the whole buffer supplies the terminator for both wide copies below. It also means
    // that a narrow text refused for its size leaves the buffer cleared, with the count untouched.
    std::memset(buffer, 0, size);
    unsigned given = needed;
    if (wide && size < needed) {
        // As much of the text as fits before a zero terminator in the last two bytes.
        if (size > 2)
            std::memcpy(buffer, text, size - 2);
        // The count is then the buffer size, not the full need; a caller who must detect a cut
        // text asks with size 0 first.
        given = size;
    } else if (wide) {
        // Copies the units without a terminator, because the field itself may have none; the
        // zeroed buffer provides it.
        std::memcpy(buffer, text, static_cast<size_t>(length) * 2);
    } else {
        if (needed > size)  // does not fit: nothing converted, nothing written past the buffer
            return PropertyFailure(Cause::BadArgument, id,
                                   "the text needs " + std::to_string(needed) + " bytes, " + std::to_string(size) +
                                       " given");
        ToNarrow(text, length, static_cast<char*>(buffer), size);
    }
    if (count != nullptr)
        *count = given;
    return Success();
}

// The default stands for PROP_INFO_WORD_3: GetPropertyById calls this for the three word ids
// alone, so a fourth word would need its own case.
uint16_t InfoWord(const DeviceInfoBlock& info, unsigned id)
{
    switch (id) {
    case PROP_INFO_WORD_1:
        return info.word1;
    case PROP_INFO_WORD_2:
        return info.word2;
    default:
        return info.word3;
    }
}

// ---- Gets ----------------------------------------------------------------------------------

Status GetNumeric(unsigned id, uint16_t value, void* buffer, unsigned size, unsigned* count)
{
    // A null buffer with size 0 passes this test and is then refused by the next one as too small.
    if (buffer == nullptr && size != 0)
        return NullBuffer(id, size);
    if (size < 2)
        return PropertyFailure(Cause::BadArgument, id, std::to_string(size) + " bytes, a value needs 2");
    // Clearing the rest lets a caller read a wider integer: 300 in a 4-byte buffer becomes 2C 01
    // 00 00, low byte first on any host.
    std::memset(buffer, 0, size);
    static_cast<uint8_t*>(buffer)[0] = static_cast<uint8_t>(value);
    static_cast<uint8_t*>(buffer)[1] = static_cast<uint8_t>(value >> 8);
    // Reports the whole buffer as filled, not just the two value bytes.
    if (count != nullptr)
        *count = size;
    return Success();
}

}  // namespace

// Answers the ids that have no table row first: the frame byte count, the information block and
// the enable value. Everything else is looked up in PROPERTIES, and an id without a row there is
// unsupported. The caller has already checked that the link is open.
Status CameraLink::GetPropertyById(unsigned id, void* buffer, unsigned size, unsigned* count)
{
    // Has its own branch because the count is 32 bits wide, while GetNumeric carries 16.
    if (id == PROP_FRAME_BYTES) {
        if (buffer == nullptr)
            return NullBuffer(id, size);
        if (size < 4)
            return PropertyFailure(Cause::BadArgument, id, std::to_string(size) + " bytes, the count needs 4");
        std::memset(buffer, 0, size);
        const uint32_t v = m_State.lastReadCount;
        // Low byte first: a count of 614400, which is 0x00096000, is stored as 00 60 09 00.
        for (int i = 0; i < 4; ++i)
            static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(v >> (8 * i));
        if (count != nullptr)
            *count = size;
        return Success();
    }
    if (InfoText(m_State.info, id) != nullptr)
        return GetText(m_State.info, id, buffer, size, count);
    if (id == PROP_INFO_WORD_1 || id == PROP_INFO_WORD_2 || id == PROP_INFO_WORD_3)
        return GetNumeric(id, InfoWord(m_State.info, id), buffer, size, count);
    // Answers with the value last stored by a set; register 23 is not read back.
    if (id == PROP_ENABLE)
        return GetNumeric(id, m_State.enableShadow, buffer, size, count);
    const PropertyEntry* p = FindProperty(id);
    if (p == nullptr)
        return PropertyFailure(Cause::Unsupported, id, "cannot be read");
    if (p->get == GetFrom::LIVE) {
        // The read's own failure is not reported: the value then stays 0.
        uint16_t value = 0;
        ChannelReadRegister(static_cast<unsigned>(p->reg), &value);
        return GetNumeric(id, value, buffer, size, count);
    }
    // The rows that have no field are all LIVE and returned above, so the member pointer is not
    // null here.
    return GetNumeric(id, m_State.mode.*(p->field), buffer, size, count);
}

// ---- Sets ----------------------------------------------------------------------------------

Status CameraLink::SetBoundedSize(unsigned id, uint16_t value)
{
    // Handles the four size properties. Width is refused outright during a stream, before anything
    // changes. The other three are stored and written even then, and still return NotNow, so for
    // them that result does not mean the value was dropped.
    CameraModeRecord& m = m_State.mode;
    const bool streaming = m.stream != 0;
    if (id == PROP_WIDTH && streaming)
        return PropertyFailure(Cause::NotNow, id, "not while streaming");
    const bool isWidth = id == PROP_WIDTH || id == PROP_WINDOW_WIDTH;
    // The image size and the window size share the sensor's limits; a value equal to the limit is
    // accepted.
    const uint16_t limit = isWidth ? m.maxWidth : m.maxHeight;
    if (value > limit)
        return PropertyFailure(Cause::BadArgument, id,
                               std::to_string(value) + " is beyond the sensor's " + std::to_string(limit));
    // The register numbers must agree with those in WriteSizes, which sends the same four values
    // together.
    int reg = 0;
    switch (id) {
    case PROP_WIDTH:
        m.width = value;
        reg = 29;
        break;
    case PROP_HEIGHT:
        m.height = value;
        reg = 30;
        break;
    case PROP_WINDOW_WIDTH:
        m.windowWidth = value;
        reg = 27;
        break;
    default:
        m.windowHeight = value;
        reg = 28;
        break;
    }
    // From now on a get of PROP_RESOLUTION returns 255, which is no code of the resolution table,
    // to show that the sizes were set one by one.
    m.windowMarker = 255;
    ChannelWriteRegister(static_cast<unsigned>(reg), value);
    // Stored and sent, but the running stream keeps its size until it is started again.
    return streaming ? PropertyFailure(Cause::NotNow, id, "stored; the stream keeps its size") : Success();
}

// Sends the image size and the window size as a set for SelectResolution and SetScale. The caller
// has already checked and stored the values; the write results are not passed back.
void CameraLink::WriteSizes(uint16_t width, uint16_t height, uint16_t windowWidth, uint16_t windowHeight)
{
    ChannelWriteRegister(29, width);
    ChannelWriteRegister(30, height);
    ChannelWriteRegister(27, windowWidth);
    ChannelWriteRegister(28, windowHeight);
}

Status CameraLink::SelectResolution(uint16_t code)
{
    CameraModeRecord& m = m_State.mode;
    if (m.stream != 0)
        return PropertyFailure(Cause::NotNow, PROP_RESOLUTION, "not while streaming");
    // The window is set equal to the image below, which is what a scale of 1 means in SetScale.
    m.scale = 1;
    for (const ResolutionEntry* row = RESOLUTION_TABLE; row->width != 0; ++row) {
        // A known code is not enough, the row must also fit: code 10 is 1280 x 1024, so a sensor
        // of 1280 x 960 refuses it. Code 0 finds nothing, because the loop ends before the closing
        // row.
        if (row->code == code && row->width <= m.maxWidth && row->height <= m.maxHeight) {
            m.width = m.windowWidth = row->width;
            m.height = m.windowHeight = row->height;
            WriteSizes(row->width, row->height, row->width, row->height);
            return Success();
        }
    }
    return PropertyFailure(Cause::BadArgument, PROP_RESOLUTION,
                           "no resolution " + std::to_string(code) + " fits the sensor");
}

// Derives the window from the stored image size, so the image size has to be chosen first. With
// 640 x 480 on a 1280 x 1024 sensor, scale 2 gives a window of 1280 x 960, while scale 3 is
// refused because 1920 is too wide. A refusal leaves the stored sizes as they were.
Status CameraLink::SetScale(uint16_t scale)
{
    CameraModeRecord& m = m_State.mode;
    if (m.stream != 0)
        return PropertyFailure(Cause::NotNow, PROP_SCALE, "not while streaming");
    // Multiplied in 32 bits so that a large scale cannot slip past the limit: 640 x 103 is 65920,
    // which would wrap to 384 in 16 bits.
    const uint32_t w = uint32_t{m.width} * scale;
    const uint32_t h = uint32_t{m.height} * scale;
    if (scale == 0 || w > m.maxWidth || h > m.maxHeight)
        return PropertyFailure(Cause::BadArgument, PROP_SCALE,
                               "scale " + std::to_string(scale) + " does not fit the sensor");
    m.scale = scale;
    // The check above bounds both products by 16-bit limits, so the casts lose nothing.
    m.windowWidth = static_cast<uint16_t>(w);
    m.windowHeight = static_cast<uint16_t>(h);
    WriteSizes(m.width, m.height, m.windowWidth, m.windowHeight);
    return Success();
}

// Fixes the sizes and the conversion from the mode as it stands now; later changes to format,
// compression or height do not reach them until the next start. For 640 x 480 there are 307200
// pixels, so readSize is 614400 bytes, or 921600 for the raw format or with compression. No buffer
// is allocated here.
void CameraLink::StartStreaming(uint16_t value)
{
    CameraModeRecord& m = m_State.mode;
    m.stream = value;
    const uint32_t pixels = uint32_t{m.width} * m.height;
    // Compression counts as on for the value 1 alone; PROP_COMPRESS stores other values too, and
    // they behave like off here.
    if (m.format == FORMAT_RAW || m.compress == 1) {
        ChannelWriteRegister(10, 0x10);
        m_State.readSize = pixels * 3;
    } else {
        ChannelWriteRegister(10, 0);
        m_State.readSize = pixels * 2;
    }
    // Register 6 switches the stream on, and StopStreaming writes 0 to it. The mode in register 10
    // is written before it.
    ChannelWriteRegister(6, 1);
    // The output size and the conversion into the output format, once for the whole stream.
    switch (m.format) {
    case FORMAT_BGR24:
        m_State.outputFrameSize = pixels * 3;
        m_State.convertFrame = ConvertPackedToFormat2;
        break;
    case FORMAT_RGB565:
        m_State.outputFrameSize = pixels * 2;
        m_State.convertFrame = ConvertPackedToFormat4;
        break;
    case FORMAT_LUMA8:
        m_State.outputFrameSize = pixels;
        m_State.convertFrame = ConvertPackedToFormat6;
        break;
    // Reached for FORMAT_RAW, which the format setter accepts but which has no case above. The
    // output size is 0, yet convertFrame still points at a function.
    default:
        m_State.outputFrameSize = 0;
        m_State.convertFrame = ConvertPackedToFormat6;
        break;
    }
    m_State.decodeBufferSize = pixels * 2;
}

// Properties with a rule of their own are handled in the switch, the plain ones through their
// table row. Failed table writes are reported as Io, but results of single register writes are
// dropped, so success there means that the value was stored or sent, not that the camera took it.
Status CameraLink::SetPropertyById(unsigned id, uint16_t value)
{
    CameraModeRecord& m = m_State.mode;
    switch (id) {
    case PROP_TONE_LEVEL:
        // Stored before sending, because SendToneTable reads the record. If the write fails, the
        // new level therefore stays stored. A value of 300 becomes 255.
        m.toneLevel = value > 255 ? 255 : value;
        return SendToneTable() == 0 ? Success() : PropertyFailure(Cause::Io, id, "the tone table was not written");
    case PROP_TONE_CURVE:
        m.toneCurve = value > 255 ? 255 : value;
        return SendToneTable() == 0 ? Success() : PropertyFailure(Cause::Io, id, "the tone table was not written");
    case PROP_QUALITY:
        // A value of 150 is stored as 100, for which each table entry is 1.
        m.quality = value > 100 ? 100 : value;
        return SendQuantTables() == 0 ? Success()
                                      : PropertyFailure(Cause::Io, id, "the quantisation tables were not written");
    case PROP_STREAM:
        // A non-zero value is kept as given in the stream field; the rest of the code just tests
        // that field against 0.
        if (value == 0)
            StopStreaming();
        else
            StartStreaming(value);
        return Success();
    case PROP_FORMAT:
        // StartStreaming picks the conversion by this value, so unknown formats are kept out here.
        // A change during a stream waits for the next start.
        if (value != FORMAT_BGR24 && value != FORMAT_RGB565 && value != FORMAT_LUMA8 && value != FORMAT_RAW)
            return PropertyFailure(Cause::BadArgument, id, std::to_string(value) + " is not an output format");
        m.format = value;
        return Success();
    case PROP_ENABLE:
        m_State.enableShadow = value;
        ChannelWriteRegister(23, value);
        return Success();
    case PROP_R37:
        // The default of r01 is 1, so a caller has to set PROP_R01 to 0 before this property can
        // be changed.
        if (m.r01 != 0)
            return PropertyFailure(Cause::NotNow, id, "only while property 1 is 0");
        m.r37 = value;
        ChannelWriteRegister(37, value);
        return Success();
    case PROP_RESOLUTION:
        return SelectResolution(value);
    case PROP_WIDTH:
    case PROP_HEIGHT:
    case PROP_WINDOW_WIDTH:
    case PROP_WINDOW_HEIGHT:
        return SetBoundedSize(id, value);
    case PROP_SCALE:
        return SetScale(value);
    default:
        break;
    }
    const PropertyEntry* p = FindProperty(id);
    // Refuses unknown ids as well as rows whose own rule has no case above, such as
    // PROP_BEST_RESOLUTION; this is what makes those read-only.
    if (p == nullptr || p->set != SetBy::STORE_AND_WRITE)
        return PropertyFailure(Cause::Unsupported, id, "cannot be set");
    // PROP_R42 has no field and goes to its register alone, while PROP_COMPRESS has no register
    // and is just stored until StartStreaming reads it.
    if (p->field != nullptr)
        m.*(p->field) = value;
    if (p->reg != 0)
        ChannelWriteRegister(static_cast<unsigned>(p->reg), value);
    return Success();
}

// ---- Stream stop and buffers ---------------------------------------------------------------

void CameraLink::FreeFrameBuffers()
{
    // The buffers must come from malloc or its relatives to match std::free. Pointers and
    // allocated sizes are reset together, so a second call does nothing and no stale size
    // describes a freed buffer.
    std::free(m_State.decodeBuffer);
    m_State.decodeBuffer = nullptr;
    m_State.decodeBufferAllocated = 0;
    std::free(m_State.readBuffer);
    m_State.readBuffer = nullptr;
    m_State.readBufferAllocated = 0;
}

void CameraLink::StopStreaming()
{
    // Works whether or not a stream is running. The camera is told to stop before the buffers go;
    // the sizes and convertFrame keep their last values until the next start sets them again.
    m_State.mode.stream = 0;
    ChannelWriteRegister(6, 0);
    FreeFrameBuffers();
}

// ---- Entry points --------------------------------------------------------------------------

Status CameraLink::CameraGetProperty(unsigned id, void* buffer, unsigned size, unsigned* count)
{
    if (!IsOpen())
        return Failure(Cause::NotOpen, "the camera link is not open");
    // Tested before the property range, so the limit of 127 below does not apply to raw requests.
    // The id itself is passed on as the register.
    if (id >= PROP_RAW_FIRST && id <= PROP_RAW_LAST) {
        // A null buffer is accepted with size 0, and the request still goes to the camera.
        if (buffer == nullptr && size != 0)
            return RequestFailure(Cause::BadArgument, "register", id,
                                  "no buffer for " + std::to_string(size) + " bytes");
        // Bytes that a short read does not fill are then 0 rather than leftovers; `returned` tells
        // the caller how many arrived.
        if (size != 0)
            std::memset(buffer, 0, size);
        uint32_t returned = 0;
        if (ChannelRawRead(id, buffer, size, &returned) != 0)
            return RequestFailure(Cause::Io, "register", id, "the read failed");
        if (count != nullptr)
            *count = returned;
        return Success();
    }
    if (id == 0 || id > 127)
        return PropertyFailure(Cause::Unsupported, id, "no such property");
    return GetPropertyById(id, buffer, size, count);
}

Status CameraLink::CameraSetProperty(unsigned id, int value, unsigned size)
{
    if (!IsOpen())
        return Failure(Cause::NotOpen, "the camera link is not open");
    if (id >= PROP_RAW_FIRST && id <= PROP_RAW_LAST) {
        // Up to two bytes, including a size of 0, go out as one 16-bit register write; three or
        // four go out as a block.
        if (size <= 2)
            return ChannelWriteRegister(id, static_cast<uint16_t>(value)) == 0
                       ? Success()
                       : RequestFailure(Cause::Io, "register", id, "the write failed");
        if (size > 4)  // the value carries only four bytes
            return RequestFailure(Cause::BadArgument, "register", id,
                                  "a write of " + std::to_string(size) + " bytes; the value has 4");
        const uint32_t v = static_cast<uint32_t>(value);
        // Low byte first, so a size of 3 drops the top byte: 0x00012345 is sent as 45 23 01.
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                  static_cast<uint8_t>(v >> 24)};
        return ChannelWriteBlock(id, bytes, size) == 0 ? Success()
                                                       : RequestFailure(Cause::Io, "register", id, "the write failed");
    }
    if (id == 0 || id > 127)
        return PropertyFailure(Cause::Unsupported, id, "no such property");
    // Properties are 16 bits wide, so the upper half is cut off and the size is not looked at:
    // 65536 arrives as 0, and -1 as 65535, which a clamped property such as the tone level stores
    // as 255.
    return SetPropertyById(id, static_cast<uint16_t>(value));
}
