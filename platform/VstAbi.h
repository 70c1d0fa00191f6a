#pragma once

// The binary interface between a VST 2.4 host and a plug-in, as real hosts
// speak it on 64-bit Linux: the plug-in record, the two call tables
// (host-to-plug-in opcodes and plug-in-to-host opcodes), the flags and the
// structures passed through them. Written from the published binary layout;
// the names are ours. Both our plug-in wrapper and our test host use it.

#include <cstddef>
#include <cstdint>

namespace vst
{
using Int32 = std::int32_t;
using IntPtr = std::intptr_t;

struct PluginRecord;

// Host callback: the plug-in calls it with one of the HostOpcode values.
using HostCallback = IntPtr (*) (PluginRecord* plugin, Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt);

using DispatcherProc = IntPtr (*) (PluginRecord* plugin, Int32 opcode, Int32 index, IntPtr value, void* ptr, float opt);
using ProcessProc = void (*) (PluginRecord* plugin, float** inputs, float** outputs, Int32 sampleFrames);
using ProcessDoubleProc = void (*) (PluginRecord* plugin, double** inputs, double** outputs, Int32 sampleFrames);
using SetParameterProc = void (*) (PluginRecord* plugin, Int32 index, float value);
using GetParameterProc = float (*) (PluginRecord* plugin, Int32 index);

// Four characters packed big-endian first, the way unique ids are written.
constexpr Int32 fourCharCode (char a, char b, char c, char d)
{
    return (Int32) (((std::uint32_t) (unsigned char) a << 24) | ((std::uint32_t) (unsigned char) b << 16)
                    | ((std::uint32_t) (unsigned char) c << 8) | (std::uint32_t) (unsigned char) d);
}

constexpr Int32 recordMagic = fourCharCode ('V', 's', 't', 'P');
constexpr Int32 interfaceVersion = 2400;

// The record the entry function returns. Field order and sizes are fixed by
// the binary interface; do not reorder.
struct PluginRecord
{
    Int32 magic;
    DispatcherProc dispatcher;
    ProcessProc processAccumulating; // obsolete; must still point somewhere harmless
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    Int32 numPrograms;
    Int32 numParams;
    Int32 numInputs;
    Int32 numOutputs;
    Int32 flags;
    IntPtr hostReserved1;
    IntPtr hostReserved2;
    Int32 initialDelay;
    Int32 obsoleteRealQualities;
    Int32 obsoleteOffQualities;
    float obsoleteIoRatio;
    void* pluginObject; // the plug-in's own pointer
    void* userObject; // free for the host
    Int32 uniqueId;
    Int32 version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

namespace flags
{
constexpr Int32 hasEditor = 1 << 0;
constexpr Int32 canReplacing = 1 << 4;
constexpr Int32 programChunks = 1 << 5;
constexpr Int32 isSynth = 1 << 8;
constexpr Int32 noSoundInStop = 1 << 9;
constexpr Int32 canDoubleReplacing = 1 << 12;
} // namespace flags

// Host-to-plug-in calls through PluginRecord::dispatcher.
enum PluginOpcode : Int32
{
    opOpen = 0,
    opClose = 1,
    opSetProgram = 2,
    opGetProgram = 3,
    opSetProgramName = 4,
    opGetProgramName = 5,
    opGetParamLabel = 6,
    opGetParamDisplay = 7,
    opGetParamName = 8,
    opSetSampleRate = 10,
    opSetBlockSize = 11,
    opMainsChanged = 12,
    opEditGetRect = 13,
    opEditOpen = 14,
    opEditClose = 15,
    opEditIdle = 19,
    opGetChunk = 23,
    opSetChunk = 24,
    opProcessEvents = 25,
    opCanBeAutomated = 26,
    opStringToParameter = 27,
    opGetProgramNameIndexed = 29,
    opGetInputProperties = 33,
    opGetOutputProperties = 34,
    opGetPlugCategory = 35,
    opSetSpeakerArrangement = 42,
    opSetBypass = 44,
    opGetEffectName = 45,
    opGetVendorString = 47,
    opGetProductString = 48,
    opGetVendorVersion = 49,
    opVendorSpecific = 50,
    opCanDo = 51,
    opGetTailSize = 52,
    opGetParameterProperties = 56,
    opGetVstVersion = 58,
    opEditKeyDown = 59,
    opEditKeyUp = 60,
    opGetMidiKeyName = 66,
    opBeginSetProgram = 67,
    opEndSetProgram = 68,
    opGetSpeakerArrangement = 69,
    opStartProcess = 71,
    opStopProcess = 72,
    opSetProcessPrecision = 77,
    opGetNumMidiInputChannels = 78,
    opGetNumMidiOutputChannels = 79,
};

// Plug-in-to-host calls through the HostCallback.
enum HostOpcode : Int32
{
    hostAutomate = 0,
    hostVersion = 1,
    hostCurrentId = 2,
    hostIdle = 3,
    hostGetTime = 7,
    hostProcessEvents = 8,
    hostIoChanged = 13,
    hostSizeWindow = 15,
    hostGetSampleRate = 16,
    hostGetBlockSize = 17,
    hostGetCurrentProcessLevel = 23,
    hostGetVendorString = 32,
    hostGetProductString = 33,
    hostGetVendorVersion = 34,
    hostCanDo = 37,
    hostUpdateDisplay = 42,
    hostBeginEdit = 43,
    hostEndEdit = 44,
};

enum PlugCategory : Int32
{
    categoryUnknown = 0,
    categoryEffect = 1,
    categorySynth = 2,
};

// Chunk calls: index 0 is the whole bank, 1 the current program.
constexpr Int32 chunkBank = 0;
constexpr Int32 chunkProgram = 1;

// Events handed over by opProcessEvents and hostProcessEvents.
enum EventType : Int32
{
    eventMidi = 1,
    eventSysex = 6,
};

struct Event
{
    Int32 type;
    Int32 byteSize; // size of the event after the first two fields
    Int32 deltaFrames; // sample offset into the next processed block
    Int32 flags;
    char data[16];
};

struct MidiEvent
{
    Int32 type;
    Int32 byteSize;
    Int32 deltaFrames;
    Int32 flags;
    Int32 noteLength;
    Int32 noteOffset;
    unsigned char midiData[4]; // status and up to two data bytes
    signed char detune;
    unsigned char noteOffVelocity;
    unsigned char reserved1;
    unsigned char reserved2;
};

struct SysexEvent
{
    Int32 type;
    Int32 byteSize;
    Int32 deltaFrames;
    Int32 flags;
    Int32 dumpBytes;
    IntPtr reserved1;
    char* dump;
    IntPtr reserved2;
};

constexpr Int32 midiEventIsRealtime = 1;

// A list of event pointers whose real length is numEvents (the array is
// declared with two entries and allocated longer).
struct EventList
{
    Int32 numEvents;
    IntPtr reserved;
    Event* events[2];
};

// Answer to hostGetTime. Only the fields whose flag is set are meaningful,
// except samplePos and sampleRate, which are always valid.
struct TimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    Int32 timeSigNumerator;
    Int32 timeSigDenominator;
    Int32 smpteOffset;
    Int32 smpteFrameRate;
    Int32 samplesToNextClock;
    Int32 flags;
};

namespace timeflags
{
constexpr Int32 transportChanged = 1 << 0;
constexpr Int32 transportPlaying = 1 << 1;
constexpr Int32 transportCycleActive = 1 << 2;
constexpr Int32 transportRecording = 1 << 3;
constexpr Int32 nanosValid = 1 << 8;
constexpr Int32 ppqPosValid = 1 << 9;
constexpr Int32 tempoValid = 1 << 10;
constexpr Int32 barsValid = 1 << 11;
constexpr Int32 cyclePosValid = 1 << 12;
constexpr Int32 timeSigValid = 1 << 13;
constexpr Int32 smpteValid = 1 << 14;
constexpr Int32 clockValid = 1 << 15;
} // namespace timeflags

// Answer to opGetInputProperties / opGetOutputProperties.
struct PinProperties
{
    char label[64];
    Int32 flags;
    Int32 arrangementType;
    char shortLabel[8];
    char future[48];
};

namespace pinflags
{
constexpr Int32 isActive = 1 << 0;
constexpr Int32 isStereo = 1 << 1;
constexpr Int32 useSpeaker = 1 << 2;
} // namespace pinflags

// Answer to opGetMidiKeyName; the host fills the program and key numbers.
struct MidiKeyName
{
    Int32 thisProgramIndex;
    Int32 thisKeyNumber;
    char keyName[64];
    Int32 reserved;
    Int32 flags;
};

// Editor rectangle, in pixels.
struct EditorRect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Buffer sizes the plug-in may assume for the strings it writes, counting the
// terminating NUL. The historic limits (8 characters for parameter texts) are
// widened the way hosts in use allow.
namespace textsize
{
constexpr std::size_t paramLabel = 25;
constexpr std::size_t paramDisplay = 25;
constexpr std::size_t paramName = 33;
constexpr std::size_t programName = 25;
constexpr std::size_t effectName = 33;
constexpr std::size_t vendor = 65;
constexpr std::size_t product = 65;
} // namespace textsize

static_assert (sizeof (PluginRecord) == 192, "plug-in record layout");
static_assert (offsetof (PluginRecord, pluginObject) == 96, "plug-in record layout");
static_assert (offsetof (PluginRecord, uniqueId) == 112, "plug-in record layout");
static_assert (offsetof (PluginRecord, processReplacing) == 120, "plug-in record layout");
static_assert (sizeof (Event) == 32 && sizeof (MidiEvent) == 32, "event layout");
static_assert (sizeof (SysexEvent) == 48, "sysex event layout");
static_assert (offsetof (EventList, events) == 16, "event list layout");
static_assert (sizeof (TimeInfo) == 88, "time info layout");
static_assert (sizeof (PinProperties) == 128, "pin properties layout");
static_assert (sizeof (MidiKeyName) == 80, "key name layout");
static_assert (sizeof (EditorRect) == 8, "editor rect layout");
} // namespace vst
