// The Vantor data manager's model: the objects it serves (OID, type,
// parents, body) and whether it is ready, in the area vantor_dm of the
// simulation's state directory. Read by the data-manager client stand-in
// (libmiscore) and changed by the hardware-probe stand-in (libhwprobe) and
// by kivctl. Callers hold kivsim::StateLock around a load and the save that
// follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorsim::dm {

using Bytes = std::vector<uint8_t>;

// Object header: u32 size (header included), u32 OID, u16 type, u8 status,
// u8 flags, u8 refresh bits, three reserved bytes.
constexpr size_t kHeaderSize = 16;
constexpr uint8_t kStatusOK = 2;
// Objects larger than this are refused: the model stays small.
constexpr size_t kMaxBodySize = 65536;

constexpr uint32_t kRootOID = 1;
constexpr uint32_t kMainChassisOID = 2;
constexpr uint16_t kTypeRoot = 0x0001;
constexpr uint16_t kTypeMainChassis = 0x0011;

// Memory: arrays under the main chassis, connectors under an array, one
// device under a connector. Offsets count from the start of the object.
constexpr uint16_t kTypeMemArray = 0xE0;
constexpr uint16_t kTypeMemConnector = 0xC5;
constexpr uint16_t kTypeMemDevice = 0xE1;
constexpr size_t kConnectorNameOffsetAt = 28;  // u32: offset of the name text
constexpr size_t kDeviceFailModeAt = 76;       // u32: failure-mode bits
constexpr size_t kDeviceSize = 80;

struct Object {
    uint32_t oid = 0;
    uint16_t type = 0;
    std::vector<uint32_t> parents;
    Bytes body;
    uint8_t status = kStatusOK;
    uint8_t flags = 0;
    uint8_t refresh = 0;  // bits 0..3: refresh intervals T0..T3
    std::string alias;    // creator alias of the populator; no blanks
};

// An event the data manager sends to each listener, in order, delay ms
// after the previous one (or after the listener was added).
struct Event {
    uint16_t type = 0;
    uint8_t flags = 0;
    uint64_t time = 0;
    Bytes body;
    uint32_t delay = 0;
};

struct Model {
    bool ready = true;
    uint32_t readyAfter = 0;  // with ready: the first readyAfter asks answer "not ready"
    uint32_t asks = 0;        // readiness asks of the data-manager client
    std::vector<Object> objects;  // in the order they were added
    std::vector<Event> events;
};

// One readiness ask of the data-manager client: counted, and answered as
// the model says.
bool AskReady(Model& model);

// A fresh data manager: ready, with the root and the main chassis.
Model Fresh();
Model Load();
bool Save(const Model& model);

Object* Find(Model& model, uint32_t oid);
const Object* Find(const Model& model, uint32_t oid);
// Children of parent of the type, in the order they were added.
std::vector<uint32_t> Children(const Model& model, uint32_t parent, uint16_t type);
uint32_t NextOID(const Model& model);
// Removes the object and, with it, every object left without a parent; the
// number removed.
size_t Delete(Model& model, uint32_t oid);

// The object as the data manager hands it out: header and body.
Bytes Image(const Object& object);
// A u32 at an offset of the object (header included); false outside it.
bool ReadU32(const Object& object, size_t offset, uint32_t& value);
bool WriteU32(Object& object, size_t offset, uint32_t value);
// The name of a memory connector, when its name offset lies inside it.
std::optional<std::string> ConnectorName(const Object& object);

// A memory connector named `name` with one device of that failure mode,
// under the first memory array of the main chassis (made when there is
// none). Its connector and device OIDs.
struct Dimm {
    uint32_t connector = 0;
    uint32_t device = 0;
};
Dimm AddDimm(Model& model, std::string_view name, uint32_t failMode);

// One object line of the state file and of kivctl's dump:
// "OID TYPE PARENTS BODY" (TYPE 0x.., PARENTS comma-separated or "-", BODY
// hex or "-").
// Options that differ from their defaults follow as words: status=N,
// flags=N, refresh=N, alias=TEXT.
std::string FormatObject(const Object& object);
std::optional<Object> ParseObject(std::string_view line);
// One event line: "TYPE FLAGS TIME BODY DELAY" (BODY hex or "-").
std::string FormatEvent(const Event& event);
std::optional<Event> ParseEvent(std::string_view line);
// Every object of a fixture file: object lines as above, blank lines and
// lines starting with '#' skipped; the first bad line's number in *pBadLine.
std::optional<std::vector<Object>> ParseTree(std::string_view content, size_t* pBadLine);

// Ancestors / descendants of the type at any depth, each once, nearest
// first; cycles end.
std::vector<uint32_t> Ancestors(const Model& model, uint32_t oid, uint16_t type);
std::vector<uint32_t> Descendants(const Model& model, uint32_t oid, uint16_t type);
// Direct parents and children in the order they were added.
std::vector<uint32_t> Parents(const Model& model, uint32_t oid);
std::vector<uint32_t> AllChildren(const Model& model, uint32_t oid);

}  // namespace vantorsim::dm
