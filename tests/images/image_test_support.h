#pragma once
// Helpers of the image tests: fixtures, a private folder, the reference
// readers (cfitsio, fitsverify) and images built in memory.
#include <fitsio.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/temp_folder.h"
#include "images/ccd_image.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace vxl::testing {

inline std::string FitsFixture(const std::string& name) { return std::string(VXL_FIXTURES_DIR) + "/fits/" + name; }

// Reference values of tests/fixtures/fits/expected.csv by "file,quantity".
inline double Expected(const std::string& file, const std::string& quantity)
{
    std::ifstream in(FitsFixture("expected.csv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        std::string f, q, v;
        std::getline(ss, f, ',');
        std::getline(ss, q, ',');
        std::getline(ss, v);
        if (f == file && q == quantity) return std::stod(v);
    }
    ADD_FAILURE() << "no reference value " << file << "," << quantity;
    return 0;
}

// An image made without owner; message boxes are answered with their
// default button and recorded.
struct ImageFixture {
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    std::vector<std::string> messages;
    ui::TScopedMessageDlgHandler handler{[this](const ui::TMessageRequest& r) -> ui::TMessageReply {
        messages.push_back(r.Msg);
        return ui::ModalResultOf(r.DefaultButton);
    }};
};

// Physical values of a FITS file's image as cfitsio reads them
// (TDOUBLE, BZERO and BSCALE applied); raw asks for the stored values.
inline std::vector<double> CfitsioPixels(const std::string& path, long& rows, long& cols, bool raw = false)
{
    fitsfile* f = nullptr;
    int status = 0;
    std::vector<double> out;
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) {
        ADD_FAILURE() << "cfitsio cannot open " << path << " (" << status << ")";
        return out;
    }
    long naxes[2] = {0, 0};
    int naxis = 0;
    fits_get_img_dim(f, &naxis, &status);
    fits_get_img_size(f, 2, naxes, &status);
    cols = naxes[0];
    rows = naxes[1];
    if (raw) fits_set_bscale(f, 1.0, 0.0, &status);
    out.resize(static_cast<std::size_t>(rows * cols));
    long first[2] = {1, 1};
    int anynul = 0;
    fits_read_pix(f, TDOUBLE, first, rows * cols, nullptr, out.data(), &anynul, &status);
    fits_close_file(f, &status);
    EXPECT_EQ(status, 0) << "cfitsio reading " << path;
    return out;
}

// A header value as cfitsio reads it, "" when missing.
inline std::string CfitsioKey(const std::string& path, const std::string& key)
{
    fitsfile* f = nullptr;
    int status = 0;
    char value[FLEN_VALUE] = {0}, comment[FLEN_COMMENT] = {0};
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) return "";
    fits_read_keyword(f, key.c_str(), value, comment, &status);
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    return status ? "" : value;
}

// Output of a command (standard output and error) and its exit status.
inline int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// fitsverify's report of a file: true when it finds no error and no warning.
inline bool FitsVerifyClean(const std::string& path, std::string& report)
{
    RunCommand("fitsverify -e -q '" + path + "'", report);
    return report.find("verification OK") != std::string::npos;
}

inline std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A FITS file built card by card: cards are padded to 80 columns, the
// header to whole blocks (END added unless noEnd), then data bytes.
inline std::string FitsBytes(const std::vector<std::string>& cards, const std::string& data, bool noEnd = false)
{
    std::string h;
    for (const auto& c : cards) {
        std::string card = c;
        card.resize(80, ' ');
        h += card;
    }
    if (!noEnd) {
        std::string end = "END";
        end.resize(80, ' ');
        h += end;
    }
    h.resize((h.size() + 2879) / 2880 * 2880, ' ');
    std::string d = data;
    d.resize((d.size() + 2879) / 2880 * 2880, '\0');
    return h + d;
}

}  // namespace vxl::testing
