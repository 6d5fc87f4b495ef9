// The property layer: CameraGetProperty and CameraSetProperty over the stored mode record, the
// camera's registers, the information block and raw register requests.
#include "camera_link/link_internal.h"

#include <cstring>

namespace {

// ---- Stored properties ---------------------------------------------------------------------

// Properties that store their value and mirror it into one register (0 = stored only).
struct StoredProperty {
    unsigned id;
    uint16_t CameraModeRecord::*field;
    int reg;
};

constexpr StoredProperty kStoredProperties[] = {
    {PROP_R01, &CameraModeRecord::r01, 1},
    {PROP_WINDOW_X, &CameraModeRecord::windowX, 31},
    {PROP_WINDOW_Y, &CameraModeRecord::windowY, 32},
    {PROP_R48, &CameraModeRecord::r48, 48},
    {PROP_PARAM2, &CameraModeRecord::param2, 4},
    {PROP_R05, &CameraModeRecord::r05, 5},
    {PROP_COMPRESS, &CameraModeRecord::compress, 0},
    {PROP_COMMAND, &CameraModeRecord::command, 7},
    {PROP_R09, &CameraModeRecord::r09, 9},
    {PROP_R15, &CameraModeRecord::r15, 15},
    {PROP_R17, &CameraModeRecord::r17, 17},
    {PROP_R18, &CameraModeRecord::r18, 18},
    {PROP_R19, &CameraModeRecord::r19, 19},
    {PROP_R20, &CameraModeRecord::r20, 20},
    {PROP_PARAM1, &CameraModeRecord::param1, 26},
    {PROP_R35, &CameraModeRecord::r35, 35},
    {PROP_R36, &CameraModeRecord::r36, 36},
    {PROP_R02, &CameraModeRecord::r02, 2},
};

const StoredProperty* FindStored(unsigned id)
{
    for (const StoredProperty& p : kStoredProperties)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Gets that return a stored field (setters are handled separately or refused).
uint16_t* StoredField(unsigned id)
{
    CameraModeRecord& m = g_Link.mode;
    switch (id) {
    case PROP_R01: return &m.r01;
    case PROP_WINDOW_X: return &m.windowX;
    case PROP_WINDOW_Y: return &m.windowY;
    case PROP_TONE_LEVEL: return &m.toneLevel;
    case PROP_R48: return &m.r48;
    case PROP_R05: return &m.r05;
    case PROP_STREAM: return &m.stream;
    case PROP_COMPRESS: return &m.compress;
    case PROP_QUALITY: return &m.quality;
    case PROP_COMMAND: return &m.command;
    case PROP_R09: return &m.r09;
    case PROP_FORMAT: return &m.format;
    case PROP_TONE_CURVE: return &m.toneCurve;
    case PROP_R15: return &m.r15;
    case PROP_R17: return &m.r17;
    case PROP_R18: return &m.r18;
    case PROP_R19: return &m.r19;
    case PROP_R20: return &m.r20;
    case PROP_ENABLE: return &g_Link.enableShadow;
    case PROP_RESOLUTION: return &m.windowMarker;
    case PROP_WIDTH: return &m.width;
    case PROP_HEIGHT: return &m.height;
    case PROP_WINDOW_WIDTH: return &m.windowWidth;
    case PROP_WINDOW_HEIGHT: return &m.windowHeight;
    case PROP_BEST_RESOLUTION: return &m.bestResolution;
    case PROP_MAX_WIDTH: return &m.maxWidth;
    case PROP_MAX_HEIGHT: return &m.maxHeight;
    case PROP_R35: return &m.r35;
    case PROP_R36: return &m.r36;
    case PROP_R02: return &m.r02;
    case PROP_SCALE: return &m.scale;
    default: return nullptr;
    }
}

// Gets answered by a live register read.
int LiveRegister(unsigned id)
{
    switch (id) {
    case PROP_PARAM2: return 4;
    case PROP_R42: return 42;
    case PROP_R14: return 14;
    case PROP_PARAM1: return 26;
    case PROP_R37: return 37;
    case PROP_R08: return 8;
    case PROP_R16: return 16;
    default: return -1;
    }
}

// ---- Information texts ---------------------------------------------------------------------

const char16_t* InfoText(unsigned id)
{
    switch (id) {
    case PROP_INFO_TEXT_1:
    case PROP_INFO_TEXT_1_W: return g_Link.info.text1;
    case PROP_INFO_TEXT_2:
    case PROP_INFO_TEXT_2_W: return g_Link.info.text2;
    case PROP_INFO_TEXT_3:
    case PROP_INFO_TEXT_3_W: return g_Link.info.text3;
    default: return nullptr;
    }
}

bool IsWideText(unsigned id)
{
    return id == PROP_INFO_TEXT_1_W || id == PROP_INFO_TEXT_2_W || id == PROP_INFO_TEXT_3_W;
}

// Length in units of a text field, which a driver may have left unterminated: at most 255.
int TextLength(const char16_t* text)
{
    int n = 0;
    while (n < 255 && text[n] != 0)
        ++n;
    return n;
}

// UTF-16 to UTF-8 (the narrow texts' encoding here); unpaired surrogates become U+FFFD.
// Writes at most `capacity` bytes; returns the bytes the whole text needs, terminator included.
size_t ToNarrow(const char16_t* text, int length, char* out, size_t capacity)
{
    size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n < capacity)
            out[n] = static_cast<char>(c);
        ++n;
    };
    for (int i = 0; i < length; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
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
    put(0);
    return n;
}

int GetText(unsigned id, void* buffer, unsigned size, unsigned* count)
{
    const char16_t* text = InfoText(id);
    const int length = TextLength(text);
    if (IsWideText(id)) {
        const unsigned needed = static_cast<unsigned>(length + 1) * 2;
        if (size == 0) {
            if (count != nullptr)
                *count = needed;
            return CAMERA_OK;
        }
        if (buffer == nullptr)
            return CAMERA_FAILED;
        std::memset(buffer, 0, size);
        if (size < needed) {
            // As much of the text as fits before a zero terminator in the last two bytes.
            if (size > 2)
                std::memcpy(buffer, text, size - 2);
            if (size >= 2)
                std::memset(static_cast<char*>(buffer) + size - 2, 0, 2);
            if (count != nullptr)
                *count = size;
        } else {
            std::memcpy(buffer, text, static_cast<size_t>(length) * 2);
            if (count != nullptr)
                *count = needed;
        }
        return CAMERA_OK;
    }
    const size_t needed = ToNarrow(text, length, nullptr, 0);
    if (size == 0) {
        if (count != nullptr)
            *count = static_cast<unsigned>(needed);
        return CAMERA_OK;
    }
    if (buffer == nullptr)
        return CAMERA_FAILED;
    std::memset(buffer, 0, size);
    if (needed > size)
        return CAMERA_FAILED;  // does not fit: nothing converted, nothing written past the buffer
    ToNarrow(text, length, static_cast<char*>(buffer), size);
    if (count != nullptr)
        *count = static_cast<unsigned>(needed);
    return CAMERA_OK;
}

uint16_t InfoWord(unsigned id)
{
    switch (id) {
    case PROP_INFO_WORD_1: return g_Link.info.word1;
    case PROP_INFO_WORD_2: return g_Link.info.word2;
    default: return g_Link.info.word3;
    }
}

// ---- Gets ----------------------------------------------------------------------------------

int GetNumeric(uint16_t value, void* buffer, unsigned size, unsigned* count)
{
    if (buffer == nullptr && size != 0)
        return CAMERA_FAILED;
    if (size < 2)
        return CAMERA_BUFFER_SMALL;
    std::memset(buffer, 0, size);
    static_cast<uint8_t*>(buffer)[0] = static_cast<uint8_t>(value);
    static_cast<uint8_t*>(buffer)[1] = static_cast<uint8_t>(value >> 8);
    if (count != nullptr)
        *count = size;
    return CAMERA_OK;
}

int GetPropertyById(unsigned id, void* buffer, unsigned size, unsigned* count)
{
    if (id == PROP_FRAME_BYTES) {
        if (size < 4 || buffer == nullptr)
            return CAMERA_BUFFER_SMALL;
        std::memset(buffer, 0, size);
        const uint32_t v = g_Link.lastReadCount;
        for (int i = 0; i < 4; ++i)
            static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(v >> (8 * i));
        if (count != nullptr)
            *count = size;
        return CAMERA_OK;
    }
    if (InfoText(id) != nullptr)
        return GetText(id, buffer, size, count);
    if (id == PROP_INFO_WORD_1 || id == PROP_INFO_WORD_2 || id == PROP_INFO_WORD_3)
        return GetNumeric(InfoWord(id), buffer, size, count);
    const int reg = LiveRegister(id);
    if (reg >= 0) {
        // The read's own failure is not reported: the value then stays 0.
        uint16_t value = 0;
        ChannelReadRegister(static_cast<unsigned>(reg), &value);
        return GetNumeric(value, buffer, size, count);
    }
    if (const uint16_t* field = StoredField(id))
        return GetNumeric(*field, buffer, size, count);
    return CAMERA_NOT_HANDLED;
}

// ---- Sets ----------------------------------------------------------------------------------

int SetBoundedSize(unsigned id, uint16_t value)
{
    CameraModeRecord& m = g_Link.mode;
    const bool streaming = m.stream != 0;
    if (id == PROP_WIDTH && streaming)
        return CAMERA_NOT_NOW;
    const bool isWidth = id == PROP_WIDTH || id == PROP_WINDOW_WIDTH;
    if (value > (isWidth ? m.maxWidth : m.maxHeight))
        return CAMERA_OUT_OF_RANGE;
    int reg = 0;
    switch (id) {
    case PROP_WIDTH: m.width = value; reg = 29; break;
    case PROP_HEIGHT: m.height = value; reg = 30; break;
    case PROP_WINDOW_WIDTH: m.windowWidth = value; reg = 27; break;
    default: m.windowHeight = value; reg = 28; break;
    }
    m.windowMarker = 255;
    ChannelWriteRegister(static_cast<unsigned>(reg), value);
    return streaming ? CAMERA_NOT_NOW : CAMERA_OK;
}

void WriteSizes(uint16_t width, uint16_t height, uint16_t windowWidth, uint16_t windowHeight)
{
    ChannelWriteRegister(29, width);
    ChannelWriteRegister(30, height);
    ChannelWriteRegister(27, windowWidth);
    ChannelWriteRegister(28, windowHeight);
}

int SelectResolution(uint16_t code)
{
    CameraModeRecord& m = g_Link.mode;
    if (m.stream != 0)
        return CAMERA_NOT_NOW;
    m.scale = 1;
    for (const ResolutionEntry* row = kResolutionTable; row->width != 0; ++row) {
        if (row->code == code && row->width <= m.maxWidth && row->height <= m.maxHeight) {
            m.width = m.windowWidth = row->width;
            m.height = m.windowHeight = row->height;
            WriteSizes(row->width, row->height, row->width, row->height);
            return CAMERA_OK;
        }
    }
    return CAMERA_OUT_OF_RANGE;
}

int SetScale(uint16_t scale)
{
    CameraModeRecord& m = g_Link.mode;
    if (m.stream != 0)
        return CAMERA_NOT_NOW;
    const uint32_t w = uint32_t{m.width} * scale;
    const uint32_t h = uint32_t{m.height} * scale;
    if (scale == 0 || w > m.maxWidth || h > m.maxHeight)
        return CAMERA_OUT_OF_RANGE;
    m.scale = scale;
    m.windowWidth = static_cast<uint16_t>(w);
    m.windowHeight = static_cast<uint16_t>(h);
    WriteSizes(m.width, m.height, m.windowWidth, m.windowHeight);
    return CAMERA_OK;
}

int StartStreaming(uint16_t value)
{
    CameraModeRecord& m = g_Link.mode;
    m.stream = value;
    const uint32_t pixels = uint32_t{m.width} * m.height;
    if (m.format == FORMAT_RAW || m.compress == 1) {
        ChannelWriteRegister(10, 0x10);
        g_Link.readSize = pixels * 3;
    } else {
        ChannelWriteRegister(10, 0);
        g_Link.readSize = pixels * 2;
    }
    ChannelWriteRegister(6, 1);
    switch (m.format) {
    case FORMAT_BGR24: g_Link.outputFrameSize = pixels * 3; break;
    case FORMAT_RGB565: g_Link.outputFrameSize = pixels * 2; break;
    case FORMAT_LUMA8: g_Link.outputFrameSize = pixels; break;
    default: g_Link.outputFrameSize = 0; break;
    }
    g_Link.decodeBufferSize = pixels * 2;
    return CAMERA_OK;
}

int SetPropertyById(unsigned id, uint16_t value)
{
    CameraModeRecord& m = g_Link.mode;
    switch (id) {
    case PROP_TONE_LEVEL:
        m.toneLevel = value > 255 ? 255 : value;
        return SendToneTable() == 0 ? CAMERA_OK : CAMERA_FAILED;
    case PROP_TONE_CURVE:
        m.toneCurve = value > 255 ? 255 : value;
        return SendToneTable() == 0 ? CAMERA_OK : CAMERA_FAILED;
    case PROP_QUALITY:
        m.quality = value > 100 ? 100 : value;
        return SendQuantTables() == 0 ? CAMERA_OK : CAMERA_FAILED;
    case PROP_STREAM:
        if (value == 0) {
            StopStreaming();
            return CAMERA_OK;
        }
        return StartStreaming(value);
    case PROP_FORMAT:
        if (value != FORMAT_BGR24 && value != FORMAT_RGB565 && value != FORMAT_LUMA8 && value != FORMAT_RAW)
            return CAMERA_OUT_OF_RANGE;
        m.format = value;
        return CAMERA_OK;
    case PROP_R42:
        ChannelWriteRegister(42, value);
        return CAMERA_OK;
    case PROP_ENABLE:
        g_Link.enableShadow = value;
        ChannelWriteRegister(23, value);
        return CAMERA_OK;
    case PROP_R37:
        if (m.r01 != 0)
            return CAMERA_NOT_NOW;
        m.r37 = value;
        ChannelWriteRegister(37, value);
        return CAMERA_OK;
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
    if (const StoredProperty* p = FindStored(id)) {
        m.*(p->field) = value;
        if (p->reg != 0)
            ChannelWriteRegister(static_cast<unsigned>(p->reg), value);
        return CAMERA_OK;
    }
    return CAMERA_NOT_HANDLED;
}

}  // namespace

// ---- Stream stop and buffers ---------------------------------------------------------------

void FreeFrameBuffers()
{
    delete[] g_Link.decodeBuffer;
    g_Link.decodeBuffer = nullptr;
    g_Link.decodeBufferAllocated = 0;
    delete[] g_Link.readBuffer;
    g_Link.readBuffer = nullptr;
    g_Link.readBufferAllocated = 0;
}

void StopStreaming()
{
    g_Link.mode.stream = 0;
    ChannelWriteRegister(6, 0);
    FreeFrameBuffers();
}

// ---- Entry points --------------------------------------------------------------------------

int CameraGetProperty(unsigned id, void* buffer, unsigned size, unsigned* count)
{
    if (!CameraIsOpen())
        return CAMERA_FAILED;
    if (id >= PROP_RAW_FIRST && id <= PROP_RAW_LAST) {
        if (buffer == nullptr && size != 0)
            return CAMERA_FAILED;
        if (size != 0)
            std::memset(buffer, 0, size);
        uint32_t returned = 0;
        if (ChannelRawRead(id, buffer, size, &returned) != 0)
            return CAMERA_FAILED;
        if (count != nullptr)
            *count = returned;
        return CAMERA_OK;
    }
    if (id == 0 || id > 127)
        return CAMERA_NOT_HANDLED;
    return GetPropertyById(id, buffer, size, count);
}

int CameraSetProperty(unsigned id, int value, unsigned size)
{
    if (!CameraIsOpen())
        return CAMERA_FAILED;
    if (id >= PROP_RAW_FIRST && id <= PROP_RAW_LAST) {
        if (size <= 2)
            return ChannelWriteRegister(id, static_cast<uint16_t>(value)) == 0 ? CAMERA_OK : CAMERA_FAILED;
        if (size > 4)
            return CAMERA_OUT_OF_RANGE;  // the value carries only four bytes
        const uint32_t v = static_cast<uint32_t>(value);
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        return ChannelWriteBlock(id, bytes, size) == 0 ? CAMERA_OK : CAMERA_FAILED;
    }
    if (id == 0 || id > 127)
        return CAMERA_NOT_HANDLED;
    return SetPropertyById(id, static_cast<uint16_t>(value));
}
