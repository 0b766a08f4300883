// Building a chart: the centre of the positions, the check of the file
// catalogs, the readers in their fixed order, the Sun, Moon and planets, the
// charted asteroid's positions and the motion of listed asteroids.
#include <algorithm>
#include <cmath>
#include <string>

#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/planet_positions.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "catalogs/catalog_files.h"
#include "catalogs/chart_builder.h"
#include "foundation/angles.h"
#include "foundation/chart_projections.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "foundation/st_date.h"
#include "foundation/st_strl.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// 180 divided by pi. Dividing an angle in degrees by it gives radians, and multiplying a scale in
// pixels per degree by it gives pixels per radian.
constexpr double kDegreesPerRadian = 57.29577951308232;

void ShowChartError(const std::string& Msg) {
    ShowMessageDlg(Msg, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, 0, 0);
}

// A chart needs a size: both are divisors of the scale.
bool HasChartSize(std::int32_t PixelsPerSide, double DegreesPerSide) {
    // isfinite is there for infinity, which would pass the test above 0 and turn the scale into 0.
    return PixelsPerSide > 0 && std::isfinite(DegreesPerSide) && DegreesPerSide > 0;
}

// A chart centre the window and the projections can work with: a finite
// RA (any, taken round the circle) and a declination on the sky.
bool CentreOnSky(double RA, double DC) { return std::isfinite(RA) && std::isfinite(DC) && std::fabs(DC) <= 90; }

// Right ascension as "hh mm" and declination as "+dd mm".
std::string HoursMinutes(double RA) { return DegreesToHMSText(RA, " ", true, 0, false); }
std::string DegreesMinutes(double DC) { return DegreesToDMSText(DC, " ", "+00;-00", true, 0, false); }

}  // namespace

// ------------------------------------------------------------ the build

bool TChartBuilder::BuildChart(bool Redraw, bool FillTemp) {
    FDoingChart = true;
    // Clears the flag on each way out of BuildChart, early returns and exceptions included, so a
    // failed build can't leave it set.
    struct EndOfChart {
        bool& doing;
        ~EndOfChart() { doing = false; }
    } endOfChart{FDoingChart};

    if (!FChartImage) {
        ShowChartError("Chart image not assigned");
        return false;
    }
    // Without positions the build ends with no message. The call to front() further down relies on
    // this check.
    if (FPositions.empty()) return false;
    if (!HasChartSize(FPixelsPerSide, FDegreesPerSide)) {
        ShowChartError("The chart has no size. Set the chart's pixels and degrees per side (both above 0)");
        return false;
    }
    std::string msg;
    // This must run before GetChartData, because it also sets the directory flags by which the
    // file catalogs are read or skipped there. One missing catalog that is in use stops the whole
    // build.
    if (!CheckCatalogDirectories(msg)) {
        ShowChartError(msg);
        return false;
    }
    double centreRA = 0, centreDC = 0;
    GetChartCentre(FPositions, centreRA, centreDC);
    // The last check before the chart image is touched, so a build refused up to here leaves the
    // previous picture as it is.
    if (!CentreOnSky(centreRA, centreDC)) {
        ShowChartError("The positions of the chart give no place on the sky to centre it on. Check their RA and "
                       "Dec (Dec -90 to 90)");
        return false;
    }

    // A chart drawn with its background cleared may keep the picture of the
    // last one. Until this chart is drawn over it, a build that fails or
    // has nothing to draw must show a blank picture, as with a new one.
    struct BlankUnlessDrawn {
        TChartBuilder* builder;
        // Starts as the result of SizeChartImage and is lowered just before drawing, once there
        // are objects to draw. While it is still set, the destructor sizes the image again without
        // the request to keep the old picture.
        bool pending;
        ~BlankUnlessDrawn() {
            if (!pending) return;
            // The destructor may run while another exception is unwinding the stack, and a second
            // one escaping from it would end the program.
            try {
                builder->SizeChartImage();
            } catch (...) {
            }
        }
    } blank{this, SizeChartImage(Redraw && FillTemp)};
    FPlateConstants.Found = false;
    // AddAsteroids adds one for each position it places, so without this reset the count would run
    // on from chart to chart.
    FAstPositions = 0;

    for (TChartCatalog* c : AllReaders()) {
        c->SetDegreesPerSide(FDegreesPerSide);
        c->SetPixelsPerSide(FPixelsPerSide);
        c->SetOnCatalogStatus(FOnStatus);
        c->SetOnCatalogProgress(FOnProgress);
    }
    // The same half side is used again by the rotation below and by GetAsteroidMotion. All three
    // must agree, or the objects would be placed and turned about different points.
    FXCenter = FYCenter = FPixelsPerSide / 2;
    FChartRACenter = centreRA;
    FChartDCCenter = centreDC;

    ClearChartList();
    // The result can be ignored: GetChartData refuses only empty positions, a missing size or a
    // centre off the sky, and all of these were ruled out above.
    GetChartData(FChartRACenter, FChartDCCenter, FAsteroidChart, FWideAngle);
    if (FOnStatus) {
        const std::string name = TrimSpaceAndControls(FObjectName);
        if (FAsteroidChart) {
            FOnStatus(this, "Sorting Chart for " + name);
        } else {
            const TPositionRec& first = FPositions.front();
            FOnStatus(this, "Sorting Chart for Position: " + HoursMinutes(first.RA20) + "  " +
                                DegreesMinutes(first.DC20));
        }
        FOnStatus(this, "Chart for: " + name + "     " + HoursMinutes(FChartRACenter) + "     " +
                            DegreesMinutes(FChartDCCenter));
    }
    Sort(TSortMethod::smBrightestFirst);

    // The rotation comes after the mirroring done at the end of GetChartData, and swapping the two
    // would turn a mirrored chart the other way. FRotation is in degrees, so 90 is passed on as
    // about 1.5708 radians. FStraightUp switches off both steps.
    if (!FStraightUp && FRotation != 0)
        RotateChart(FPixelsPerSide / 2, FPixelsPerSide / 2, FRotation / kDegreesPerRadian);
    if (Redraw) {
        FAllowRedraw = true;
        // With an empty list the flag stays as it was, so a kept picture is still blanked when
        // BuildChart returns.
        blank.pending = blank.pending && FChartList.empty();
        DrawChart(FillTemp);
    }
    GetChartPlateConstants(FChartRACenter, FChartDCCenter);
    // Reached only by a completed build, so a refused one leaves the last chart's centre in place.
    FLastChartRA = FChartRACenter;
    FLastChartDC = FChartDCCenter;
    return true;
}

// Tests the five file catalogs, stores the outcome in each reader and returns true when all those
// in use were found. Otherwise Msg gets one line for each missing catalog, with its label and
// folder.
bool TChartBuilder::CheckCatalogDirectories(std::string& Msg) {
    Msg.clear();
    struct Entry {
        TChartCatalog* reader;
        const char* marker;
        const char* label;
    };
    // The marker is a file looked for inside the catalog's folder. Finding it tells the right
    // folder from one that merely exists.
    const Entry entries[] = {
        {FCatalogVXLSC3.get(), "VXLSC3.dat", "VXLSC3 Directory: "},
        {FCatalogCMC15.get(), "CMC15.dat", "CMC Directory: "},
        {FCatalogATLAS2.get(), "000/000+00.rc2", "ATLAS(2) Directory: "},
        {FCatalogUCAC4.get(), "u4i/u4index.unf", "UCAC4 Directory: "},
        {FCatalogAPASS.get(), "APASS.dat", "APASS Directory: "},
    };
    std::string lines;
    bool allOK = true;
    for (const Entry& e : entries) {
        TChartCatalog& r = *e.reader;
        if (!r.Used()) {
            // A catalog that isn't in use counts as found, so an unset folder for it can't block
            // the chart.
            r.SetSourceDirectoryOK(true);
            continue;
        }
        const std::string& dir = r.SourceDirectory();
        const bool folder = !dir.empty() && rtl::DirectoryExistsAnyCase(dir);
        r.SetSourceDirectoryOK(folder && rtl::FileExistsAnyCase(CatalogFilePath(dir, e.marker)));
        // A folder without its marker file is named too, so that the message
        // always says which setting to check.
        if (!r.SourceDirectoryOK()) {
            allOK = false;
            lines += std::string(e.label) + dir + "\r";
        }
    }
    if (allOK) return true;
    Msg = "One or more of the catalogs cannot be found. Check the configuration settings\r" + lines;
    return false;
}

// ------------------------------------------------------------ gathering

bool TChartBuilder::GetChartData(double RACenter, double DCCenter, bool DoAsteroid, bool WideAngle) {
    // These checks come before anything is changed, so a false return leaves the list, the redraw
    // flag and the cursor untouched.
    if (FPositions.empty()) return false;
    if (!HasChartSize(FPixelsPerSide, FDegreesPerSide) || !CentreOnSky(RACenter, DCCenter)) return false;

    const bool savedRedraw = FAllowRedraw;
    FAllowRedraw = false;
    ui::Screen().SetCursor(ui::crHourGlass);
    // Puts the redraw flag back to its earlier value and the cursor to the default, even if a
    // reader throws.
    struct Restore {
        TChartBuilder& b;
        bool redraw;
        ~Restore() {
            b.FAllowRedraw = redraw;
            ui::Screen().SetCursor(ui::crDefault);
        }
    } restore{*this, savedRedraw};

    // H is half the side of the search window in degrees: always 2.5 for a wide angle, otherwise
    // half the chart. A chart of 800 pixels and 0.5 degrees gives H = 0.25 and a scale of 1600
    // pixels per degree.
    const double H = WideAngle ? 2.5 : FDegreesPerSide / 2;
    const double scale = FPixelsPerSide / FDegreesPerSide;
    // The window limits are kept in fields because GetAsteroidMotion takes no arguments for them
    // and reads them from there.
    GetChartWindow(RACenter, DCCenter, H, FChartMinRA, FChartMaxRA, FChartMinDC, FChartMaxDC);
    FProcessedCatalogs = {};

    auto status = [this](const char* text) {
        if (FOnStatus) FOnStatus(this, text);
    };
    auto progress = [this] {
        if (FOnProgress) FOnProgress(this, 0);
    };
    auto readDatabase = [&](TDatabaseCatalog& reader) {
        reader.GetData(FChartList, RACenter, DCCenter, FChartMinRA, FChartMaxRA, FChartMinDC, FChartMaxDC,
                       FPixelsPerSide, FXCenter, FYCenter, scale, H, FCatQ);
    };
    // The star limit is tested only before a catalog is started, against all objects gathered so
    // far: with a limit of 1000 and 900 in the list, the next catalog is still read. A negative
    // limit counts as 0 instead of wrapping to a huge unsigned number, and then no file catalog is
    // read. Progress is reported for skipped catalogs too.
    auto readFile = [&](TChartCatalog& reader, const char* text, TCatalogs code) {
        const bool belowLimit =
            !ChartStarLimitOn || FChartList.size() < static_cast<std::size_t>(std::max(ChartStarLimitMax, 0));
        if (belowLimit && reader.Used() && reader.SourceDirectoryOK()) {
            status(text);
            reader.GetData(FChartList, RACenter, DCCenter, FChartMinRA, FChartMaxRA, FChartMinDC, FChartMaxDC,
                           FPixelsPerSide, FXCenter, FYCenter, scale, H);
            FProcessedCatalogs.insert(code);
        }
        progress();
    };

    status("Search Bright Star database");
    ChartStarCount = 0;
    // The bright stars are read for each chart, with no test of Used() as for the other catalogs.
    readDatabase(*FCatalogBrightStars);
    FProcessedCatalogs.insert(TCatalogs::tcMag7);
    progress();

    if (FCatalogLONEOS->Used()) {
        status("Searching LONEOS Catalog");
        readDatabase(*FCatalogLONEOS);
        FProcessedCatalogs.insert(TCatalogs::tcLoneos);
        progress();
    }
    if (FCatalogUserStars->Used()) {
        status("Searching UserStars Catalog");
        readDatabase(*FCatalogUserStars);
        FProcessedCatalogs.insert(TCatalogs::tcUserStars);
        progress();
    }

    // The order matters when the star limit is on: the earlier catalogs fill the list first, and
    // the later ones are skipped once it is full.
    readFile(*FCatalogVXLSC3, "Searching VXLSC3 Star Catalog", TCatalogs::tcVXLSC3);
    readFile(*FCatalogCMC15, "Searching CMC15 Star Catalog", TCatalogs::tcCMC15);
    readFile(*FCatalogATLAS2, "Searching ATLAS Star Catalog", TCatalogs::tcATLAS2);
    readFile(*FCatalogAPASS, "Searching APASS Star Catalog", TCatalogs::tcAPASS);
    readFile(*FCatalogUCAC4, "Searching UCAC4 Catalog", TCatalogs::tcUCAC4);

    status("Searching DSO database");
    if (FCatalogDeepSky->Used()) {
        readDatabase(*FCatalogDeepSky);
        FProcessedCatalogs.insert(TCatalogs::tcDeepSky);
    }
    progress();

    status("Adding planets, sun, moon");
    AddPlanetsSunMoon(RACenter, DCCenter, FChartMinRA, FChartMaxRA, FDegreesPerSide);
    // Relies on the codes from tcSun to tcPluto being consecutive. They are marked as processed
    // even when none of the bodies falls on the chart.
    for (std::size_t k = Ord(TCatalogs::tcSun); k <= Ord(TCatalogs::tcPluto); ++k)
        FProcessedCatalogs.insert(static_cast<TCatalogs>(k));

    if (DoAsteroid) {
        status("Adding asteroid data");
        AddAsteroids(RACenter, DCCenter, FChartMinRA, FChartMaxRA, FDegreesPerSide);
        FProcessedCatalogs.insert(TCatalogs::tcAsteroid);
    }
    // Must follow AddAsteroids: when a list of asteroids is loaded, this call removes the
    // positions just added and puts the listed asteroids in their place. With no list it does
    // nothing.
    GetAsteroidMotion();
    FProcessedCatalogs.insert(TCatalogs::tcAstMo);

    // Mirroring waits until the list is complete, so that stars, planets and asteroids are all
    // flipped alike. With both flags set, each object is flipped both ways.
    if (!FStraightUp && (FReverseEW || FReverseNS)) {
        for (auto& co : FChartList) {
            if (FReverseEW) ReverseObjectEW(*co);
            if (FReverseNS) ReverseObjectNS(*co);
        }
    }
    // The closing calls pass an empty text and -1, where the progress calls during the search pass
    // 0.
    if (FOnStatus) FOnStatus(this, "");
    if (FOnProgress) FOnProgress(this, -1);
    return true;
}

// Projects a place to pixels and returns whether it falls on the chart. X and Y are set by the
// projection even when the result is false, which GetAsteroidMotion uses for the end of a motion.
bool TChartBuilder::PlaceOwnObject(double RA, double DC, double RACenter, double DCCenter, double RAMin,
                                   double RAMax, std::int32_t XC, std::int32_t YC, std::int32_t& X,
                                   std::int32_t& Y) const {
    if (!HasChartSize(FPixelsPerSide, FDegreesPerSide) || !std::isfinite(RA) || !std::isfinite(DC)) return false;
    const double scale = FPixelsPerSide / FDegreesPerSide;
    const double c = std::fabs(DCCenter);
    // The projection follows the centre's distance from the equator: 45 or -45 takes the conic
    // one, -3 to 3 the rectangular one, and exactly 90 or -90 the polar one. The conic one wants
    // its scale in pixels per radian, the other two in pixels per degree.
    if (c < 90 && c > 3)
        ProjectConformalConic(RA, DC, scale * kDegreesPerRadian, FDegreesPerSide / 2, RACenter, DCCenter, RAMin,
                              RAMax, XC, YC, X, Y);
    else if (c <= 3)
        ProjectRectangular(RA, DC, scale, FDegreesPerSide / 2, RACenter, DCCenter, RAMin, RAMax, XC, YC, X, Y);
    else
        ProjectPolar(RA, DC, scale, XC, YC, X, Y);
    // Both edges count as on the chart, so with 800 pixels per side a coordinate of 800 is still
    // accepted.
    return 0 <= X && X <= FPixelsPerSide && 0 <= Y && Y <= FPixelsPerSide;
}

void TChartBuilder::AddPlanetsSunMoon(double RACenter, double DCCenter, double RAMin, double RAMax,
                                      double /*DegreesPerSide*/) {
    // The bodies are placed for the present moment, not for the dates of the charted positions.
    // FUTDays is a clock offset in days, taken off the computer's time. The day pair and jd both
    // come from this one reading, so all the bodies share the same instant.
    const rtl::TDateTime when = rtl::Now() - FUTDays;
    const TDayTimePair pair{DateTimeToDayNumber(when), DateTimeToSecondsOfDay(when)};
    const double jd = DateTimeToAJD(when);

    struct Place {
        double ra, dc;
    };
    // The slots are the Sun, the Moon and then the planets, in the order of kNames and of the
    // catalog codes from tcSun on. Slot 4 is thus Mars in all three, and a change to one order
    // must be made in the others.
    std::array<Place, 10> places{};
    SunRADec(pair, places[0].ra, places[0].dc);
    const TMoonPlace moon = MoonPositionChecked(pair);
    places[1] = {moon.RA, moon.Dec};
    TPlanetPlaces planets{};
    ComputePlanetPositions(jd, planets);
    for (std::size_t k = 0; k < planets.size(); ++k) places[k + 2] = {planets[k].RA, planets[k].Dec};

    static const char* const kNames[10] = {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
                                           "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};
    for (std::size_t k = 0; k < places.size(); ++k) {
        // A time outside the theories gives no place (RA below 0).
        if (places[k].ra < 0 || places[k].dc < -90) continue;
        std::int32_t x = 0, y = 0;
        if (!PlaceOwnObject(places[k].ra, places[k].dc, RACenter, DCCenter, RAMin, RAMax, FXCenter, FYCenter, x, y))
            continue;
        TChartObj co{};
        co.Catalog = static_cast<TCatalogs>(Ord(TCatalogs::tcSun) + k);
        co.MagBand = TMagBand::mbB;
        co.Name1 = kNames[k];
        co.RA = places[k].ra;
        co.DC = places[k].dc;
        // No brightness is worked out for these bodies; each of them gets magnitude 0.
        co.Mag = 0;
        co.X = x;
        co.Y = y;
        co.JD = jd;
        AppendToChartList(co);
    }
}

void TChartBuilder::AddAsteroids(double RACenter, double DCCenter, double RAMin, double RAMax,
                                 double /*DegreesPerSide*/) {
    // An object without a name adds no positions, even if its number is set.
    if (FPositions.empty() || TrimSpaceAndControls(FObjectName).empty()) return;
    const std::string number = std::to_string(FObjectNumber);
    // Each position that falls on the chart becomes an object of its own, so one asteroid with
    // several dates appears several times under the same number.
    for (const TPositionRec& p : FPositions) {
        std::int32_t x = 0, y = 0;
        if (!PlaceOwnObject(p.RA20, p.DC20, RACenter, DCCenter, RAMin, RAMax, FXCenter, FYCenter, x, y)) continue;
        TChartObj co{};
        co.Catalog = TCatalogs::tcAsteroid;
        co.MagBand = TMagBand::mbB;
        co.Name1 = number;
        co.Name2 = number;
        co.RA = p.RA20;
        co.DC = p.DC20;
        co.Mag = p.Mag;
        co.X = x;
        co.Y = y;
        co.JD = p.JD;
        AppendToChartList(co);
        ++FAstPositions;
    }
}

// Replaces the asteroids in the chart list by those of FAsteroidsList, each with its start and end
// point. It needs the centre and window limits of a gathered chart.
void TChartBuilder::GetAsteroidMotion(const std::function<void(const std::string&)>& SimpleText) {
    if (FAsteroidsList.empty()) return;
    // Removing the earlier motion objects as well lets this run again on the same chart without
    // doubling them.
    std::erase_if(FChartList, [](const std::unique_ptr<TChartObj>& co) {
        return co->Catalog == TCatalogs::tcAsteroid || co->Catalog == TCatalogs::tcAstMo;
    });
    FChartList.shrink_to_fit();

    const std::int32_t centre = FPixelsPerSide / 2;
    const std::size_t count = FAsteroidsList.size();
    for (std::size_t k = 0; k < count; ++k) {
        const TAsteroidMotion& m = FAsteroidsList[k];
        // Reports at the first asteroid and then at every thousandth: number 3000 of 12000 shows
        // 25 percent.
        if (SimpleText && k % 1000 == 0)
            SimpleText("Computing Asteroid Motion: " + m[0].Name + " (" +
                       rtl::FormatFloat("0.0", static_cast<double>(k) * 100.0 / static_cast<double>(count)) + "%)");
        std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool onChart = PlaceOwnObject(m[0].RA, m[0].DC, FChartRACenter, FChartDCCenter, FChartMinRA,
                                            FChartMaxRA, centre, centre, x0, y0);
        // The result is ignored on purpose: the end of a motion may lie outside the chart, and
        // only the start decides whether the asteroid is listed.
        PlaceOwnObject(m[1].RA, m[1].DC, FChartRACenter, FChartDCCenter, FChartMinRA, FChartMaxRA, centre, centre,
                       x1, y1);
        if (!onChart) continue;
        TChartObj co{};
        co.Catalog = TCatalogs::tcAstMo;
        co.MagBand = TMagBand::mbV;
        co.Name1 = std::to_string(m[0].Number);
        co.Name2 = m[0].Name;
        co.RA = m[0].RA;
        co.DC = m[0].DC;
        co.Mag = m[0].Mag;
        co.JD = m[0].JD;
        co.X = x0;
        co.Y = y0;
        co.ExtMag.Mags.B = x0;
        co.ExtMag.Mags.V = y0;
        co.ExtMag.Mags.R = x1;
        co.ExtMag.Mags.I = y1;
        co.ExtMag.Mags.SG = m[0].Mag;
        co.ExtMag.Mags.SR = m[1].Mag;
        AppendToChartList(co);
    }
}

// Works from the current settings, whereas FProcessedCatalogs records what the last gathering went
// through. A catalog can be in this set and still have been skipped there because of the star
// limit.
TProcessedCatalogs TChartBuilder::GetChartingCatalogs() const {
    TProcessedCatalogs set;
    const std::pair<const TChartCatalog*, TCatalogs> files[] = {
        {FCatalogVXLSC3.get(), TCatalogs::tcVXLSC3}, {FCatalogAPASS.get(), TCatalogs::tcAPASS},
        {FCatalogCMC15.get(), TCatalogs::tcCMC15},   {FCatalogATLAS2.get(), TCatalogs::tcATLAS2},
        {FCatalogUCAC4.get(), TCatalogs::tcUCAC4}};
    // A file catalog needs a priority above 0 as well as being in use; the two databases below
    // need only be in use.
    for (const auto& [reader, code] : files)
        if (reader->Used() && reader->Priority() > 0) set.insert(code);
    if (FCatalogLONEOS->Used()) set.insert(TCatalogs::tcLoneos);
    if (FCatalogUserStars->Used()) set.insert(TCatalogs::tcUserStars);
    return set;
}

}  // namespace vxl
