/*
 * Converts a chart object to and from a record of fixed size. The fields follow one another
 * without tags, so WriteChartObj and ReadChartObj must name them in the same order and with the
 * same widths. Reading checks each enumeration value and reports a bad one by returning false;
 * writing makes no such check.
 */
#include "foundation/types_chart.h"

#include <cassert>

#include "foundation/byte_order.h"

namespace vxl {

namespace {

// Compares the raw number with the count before the cast, so out never receives a value beyond the
// enumeration. With a count of 5, 4 passes and 5 fails.
template <typename E>
bool ReadEnum(LEReader& r, E& out) {
    const std::uint8_t v = r.getOrdinal();
    if (v >= kEnumCount<E>) return false;
    out = static_cast<E>(v);
    return true;
}

// The order of this list is part of the record layout and must match ReadMags.
void WriteMags(LEWriter& w, const TCatalogMagsF& m) {
    for (const double v : {m.B, m.V, m.R, m.I, m.SG, m.SR, m.SI, m.SZ, m.BV, m.VR, m.VI,
                           m.SGR, m.SRI, m.SIZ})
        w.put(v);
}

TCatalogMagsF ReadMags(LEReader& r) {
    TCatalogMagsF m;
    m.B = r.getDouble();
    m.V = r.getDouble();
    m.R = r.getDouble();
    m.I = r.getDouble();
    m.SG = r.getDouble();
    m.SR = r.getDouble();
    m.SI = r.getDouble();
    m.SZ = r.getDouble();
    m.BV = r.getDouble();
    m.VR = r.getDouble();
    m.VI = r.getDouble();
    m.SGR = r.getDouble();
    m.SRI = r.getDouble();
    m.SIZ = r.getDouble();
    return m;
}

}  // namespace

void WriteChartObj(const TChartObj& obj, std::span<std::uint8_t, kChartObjRecordSize> out) {
    LEWriter w(out);
    w.put(obj.Catalog);
    // The braces reject a narrowing conversion, so a field widened later stops the build here
    // instead of being silently cut.
    w.put(std::int32_t{obj.Priority});
    w.put(obj.MagBand);
    w.put(obj.Name1);
    w.put(obj.Name2);
    w.put(obj.Messier);
    w.put(obj.DSOType);
    w.put(obj.Con);
    w.put(double{obj.RA});
    w.put(double{obj.DC});
    w.put(double{obj.Mag});
    w.put(double{obj.ColorIdx});
    w.put(obj.CIBand);
    w.put(double{obj.MajAxis});
    w.put(double{obj.MinAxis});
    w.put(std::int16_t{obj.PosAng});
    w.put(bool{obj.LandoltStd});
    w.put(bool{obj.SloanStd});
    w.put(std::int32_t{obj.X});
    w.put(std::int32_t{obj.Y});
    w.put(double{obj.JD});
    w.put(std::uint8_t{obj.CatFlags});
    w.put(obj.ExtMag.Cat);
    WriteMags(w, obj.ExtMag.Mags);
    // Catches a field added or resized without adjusting kChartObjRecordSize, but only in builds
    // without NDEBUG.
    assert(w.position() == kChartObjRecordSize);
}

bool ReadChartObj(std::span<const std::uint8_t, kChartObjRecordSize> in, TChartObj& obj) {
    LEReader r(in);
    TChartObj o;
    if (!ReadEnum(r, o.Catalog)) return false;
    o.Priority = r.get<std::int32_t>();
    if (!ReadEnum(r, o.MagBand)) return false;
    // These capacities belong to the layout and must agree with the strings that WriteChartObj
    // puts.
    o.Name1 = r.getShortString<30>();
    o.Name2 = r.getShortString<30>();
    o.Messier = r.getShortString<4>();
    o.DSOType = r.getShortString<10>();
    o.Con = r.getShortString<10>();
    o.RA = r.getDouble();
    o.DC = r.getDouble();
    o.Mag = r.getDouble();
    o.ColorIdx = r.getDouble();
    if (!ReadEnum(r, o.CIBand)) return false;
    o.MajAxis = r.getDouble();
    o.MinAxis = r.getDouble();
    o.PosAng = r.get<std::int16_t>();
    o.LandoltStd = r.getBool();
    o.SloanStd = r.getBool();
    o.X = r.get<std::int32_t>();
    o.Y = r.get<std::int32_t>();
    o.JD = r.getDouble();
    o.CatFlags = r.get<std::uint8_t>();
    if (!ReadEnum(r, o.ExtMag.Cat)) return false;
    o.ExtMag.Mags = ReadMags(r);
    assert(r.position() == kChartObjRecordSize);
    // Reached only after all four enumeration checks have passed, so a rejected record leaves the
    // caller's object unchanged.
    obj = o;
    return true;
}

}  // namespace vxl
