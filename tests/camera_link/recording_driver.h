// A camera driver for tests: it records every call on the boundary byte for byte, answers
// register reads from a small register file, serves queued stream frames and fails on demand.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "camera_link/camera_driver.h"
#include "camera_link/camera_link.h"

// Logs each call the link makes to its driver before deciding whether that call fails, so failed
// calls are in the log too. IoControl decodes a vendor request through the record it has just
// stored: a read is answered from the register map and a plain write changes it, so written values
// can be read back. Tests set flags, registers and frames between calls, then examine the log
// directly or through Writes and LastBlockWrite.
struct DriverCall {
    explicit DriverCall(std::string o, uint32_t c = 0) : op(std::move(o)), code(c) {}
    std::string op;  // "find", "open", "ioctl", "read", "close"
    uint32_t code = 0;
    // A copy, because the caller's buffer may be gone by the time a test looks.
    std::vector<uint8_t> input;
    uint32_t outputLength = 0;
    bool outputNull = true;

    // Decoded vendor request header (ioctl with at least 8 input bytes).
    uint16_t Field(int i) const { return static_cast<uint16_t>(input[2 * i] | (input[2 * i + 1] << 8)); }
    // The size test must come before Field, which indexes the input unchecked. Word 0 of the
    // header is 1 for a write and 0 for a read, word 2 is the value and word 3 the register: 300
    // to register 4 has the bytes 2C 01 04 00 at offsets 4 to 7.
    bool IsWrite() const
    {
        return op == "ioctl" && code == IOCTL_CAMERA_VENDOR_REQUEST && input.size() >= 8 && Field(0) == 1;
    }
    bool IsRead() const
    {
        return op == "ioctl" && code == IOCTL_CAMERA_VENDOR_REQUEST && input.size() >= 8 && Field(0) == 0;
    }
    // Valid only once IsWrite or IsRead has held, since a shorter input has no word 3.
    uint16_t Register() const { return Field(3); }
    uint16_t Value() const { return Field(2); }
};

class RecordingDriver : public CameraDriver {
public:
    bool failFind = false, failOpen = false, failInfo = false, failIo = false, failRead = false;
    bool packedStream = false;
    std::map<int, uint16_t> registers = {{33, 640}, {34, 480}};
    std::deque<std::vector<uint8_t>> frames;  // served by Read, one per call (the last is repeated)
    DeviceInfoBlock info{};
    std::vector<DriverCall> calls;
    int opens = 0;

    int FindInterfacePath(const DeviceInterfaceGuid& guid, char16_t* path) override
    {
        calls.emplace_back("find");
        if (failFind || std::memcmp(&guid, &CAMERA_INTERFACE_GUID, sizeof guid) != 0)
            return 1;
        const char16_t p[] = u"\\\\?\\test-camera#0";
        // The size includes the terminator, so the caller's path needs room for 18 units.
        std::memcpy(path, p, sizeof p);
        return 0;
    }
    DeviceHandle Open(const char16_t*) override
    {
        calls.emplace_back("open");
        if (failOpen)
            return INVALID_DEVICE_HANDLE;
        ++opens;
        // The one handle that IoControl and Read accept; with another they fail.
        return 42;
    }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        DriverCall c{"ioctl", code};
        if (input != nullptr)
            c.input.assign(static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + inputLength);
        c.outputLength = outputLength;
        c.outputNull = output == nullptr;
        calls.push_back(c);
        // This comes before the device information branch, so failIo fails that request too, while
        // failInfo fails it alone.
        if (handle != 42 || failIo)
            return 1;
        if (code == IOCTL_CAMERA_DEVICE_INFO) {
            if (failInfo || outputLength < sizeof info)
                return 1;
            std::memcpy(output, &info, sizeof info);
            *bytesReturned = sizeof info;
            return 0;
        }
        const DriverCall& r = calls.back();
        if (r.IsRead()) {
            // Consecutive registers fill the output, low byte first. An odd last byte is left
            // alone: a length of 5 gives two registers and reports 4.
            for (uint32_t i = 0; i + 1 < outputLength; i += 2) {
                // A register never set reads as 0, because the map creates it on lookup.
                const uint16_t v = registers[r.Register() + static_cast<int>(i / 2)];
                static_cast<uint8_t*>(output)[i] = static_cast<uint8_t>(v);
                static_cast<uint8_t*>(output)[i + 1] = static_cast<uint8_t>(v >> 8);
            }
            *bytesReturned = outputLength & ~1u;
        } else if (r.IsWrite() && inputLength == 8) {
            // Only plain writes change the map; a block write is kept in the log alone.
            registers[r.Register()] = r.Value();
        }
        return 0;
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        DriverCall c{"read"};
        c.outputLength = length;
        calls.push_back(c);
        if (handle != 42 || failRead || frames.empty())
            return 1;
        const std::vector<uint8_t>& f = frames.front();
        // A frame longer than the buffer is cut, and its rest is not served by the next read.
        const uint32_t n = f.size() < length ? static_cast<uint32_t>(f.size()) : length;
        std::memcpy(buffer, f.data(), n);
        *bytesRead = n;
        // The pop must follow the copy, as f refers to the front frame. An empty queue has already
        // failed above.
        if (frames.size() > 1)
            frames.pop_front();
        return 0;
    }
    // With packedStream, ReadStream says each frame is packed (a device that decoded it).
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind) override
    {
        *kind = packedStream ? StreamFrame::Packed : StreamFrame::AsAsked;
        return Read(handle, buffer, length, bytesRead);
    }
    void Close(DeviceHandle) override { calls.emplace_back("close"); }

    // Register writes (plain and block) in order, as (register, value or block length) pairs.
    std::vector<std::pair<int, int>> Writes() const
    {
        std::vector<std::pair<int, int>> out;
        // A block shows as its negative length, so 136 input bytes give -128; a plain value is
        // never negative.
        for (const DriverCall& c : calls)
            if (c.IsWrite())
                out.push_back({c.Register(), c.input.size() == 8 ? c.Value() : -static_cast<int>(c.input.size() - 8)});
        return out;
    }
    // Searches from the newest call and skips plain writes to the same register; null when there
    // is no block. The pointer goes into calls, so it holds only until the log grows or is
    // cleared.
    const DriverCall* LastBlockWrite(int reg) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->IsWrite() && it->Register() == reg && it->input.size() > 8)
                return &*it;
        return nullptr;
    }
};
