/*
 * Walks two image sets in step by index, so the same images in another order count as different;
 * values are compared with == and no rounding tolerance, and differences become test failures, not
 * a return value.
 */
#pragma once
// Comparing two image sets in the image-set tests.
#include <gtest/gtest.h>

#include "images/imagesets/image_data.h"

namespace vxl::testing {

// Every value of every image, star and comparison star is the same.
inline void ExpectSameImages(const TImageDataList& a, const TImageDataList& b)
{
    // Fatal because the loop indexes b by a's count; it leaves only this function, so the calling
    // test runs on.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const TImageData& x = *a.Images[i];
        const TImageData& y = *b.Images[i];
        EXPECT_EQ(x.ImageName, y.ImageName);
        EXPECT_EQ(x.ImageObjName, y.ImageObjName);
        EXPECT_EQ(x.ImageDateTime, y.ImageDateTime);
        EXPECT_EQ(x.ImageExposure, y.ImageExposure);
        EXPECT_EQ(x.ImageWidth, y.ImageWidth);
        EXPECT_EQ(x.ImageHeight, y.ImageHeight);
        EXPECT_EQ(x.ImageRA, y.ImageRA);
        EXPECT_EQ(x.ImageDC, y.ImageDC);
        EXPECT_EQ(x.CompStarSum, y.CompStarSum);
        EXPECT_EQ(x.CompStarCount, y.CompStarCount);
        EXPECT_EQ(x.ConstellationList.StarList, y.ConstellationList.StarList);
        EXPECT_EQ(x.DataStarList.StarList, y.DataStarList.StarList);
        // Fatal again, since k runs to x's count but also indexes y; a mismatch leaves the
        // remaining images uncompared.
        ASSERT_EQ(x.CompStarListCount(), y.CompStarListCount());
        for (int k = 0; k < x.CompStarListCount(); ++k) {
            TCompStar p, q;
            x.GetCompStar(k, p);
            y.GetCompStar(k, q);
            EXPECT_EQ(p, q);
        }
    }
}

}  // namespace vxl::testing
