// Which command lines hold a picture to open rather than a host's exchange.
#include "exchange/PictureParameter.h"

#include <gtest/gtest.h>

#include "support/PictureFiles.h"
#include "support/Sandbox.h"

namespace {

TEST(PictureParameter, OnlyASinglePictureIsOpenedDirectly) {
  TSandbox box;
  const std::string png = SavePicture(Gradient(4, 3).get(), FIF_PNG, box.File("face.ini"));  // by content
  const std::string exchange = box.Write("exchange.ini", "[Global]\nCount=1\n");
  const std::string targa = box.Write("face.tga", "");  // known only by its extension
  struct TCase {
    std::vector<std::string> Parameters;
    bool Picture;
  } const cases[] = {
      {{}, false},
      {{png}, true},
      {{targa}, true},
      {{exchange}, false},
      {{box.File("missing.jpg")}, false},  // the receive step says it does not exist
      {{png, png}, false},
  };
  for (const TCase& c : cases) {
    const std::optional<std::string> picture = PictureParameter(c.Parameters);
    EXPECT_EQ(picture.has_value(), c.Picture) << (c.Parameters.empty() ? "" : c.Parameters[0]);
    if (picture) {
      EXPECT_EQ(*picture, c.Parameters[0]);
    }
  }
}

}  // namespace
