// Main window: palette check, category buttons, product selection and the used-products record.
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <stdexcept>
#include <utility>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/MainWindowRules.h"
#include "decoder/DecoderFailure.h"
#include "palette/GlyphRules.h"
#include "palette/Palette.h"
#include "palette/PaletteKey.h"
#include "palette/ProductPicture.h"
#include "palette/ui/ProductGlyph.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "platform/widgets/ImageList.h"

namespace {
// Turns the palette file into category buttons and a clicked button into brush settings. Startup
// checks the palette's key first and goes on only when it is valid; the first show of the window
// then loads the products. Each product gets a glyph in ImageListButtonColors, and a button too if
// its category exists. A click follows the button's ImageIndex to both the product and the glyph,
// fills FBrush, shows the product's picture and moves the two spot sliders. The current selection
// also supplies the product record for the history.
constexpr TColor kHeaderColor = 16771818;
constexpr TColor kHeaderTextGrey = 0x00808080;

// "N.A." (in the language's words) in grey 20-point type on a transparent stamp as large as the
// text.
TBitmap32 PlaceholderText() {
  const QString words = QString::fromStdString(MessageText("ProductPictureMissing", "N.A."));
  QFont font = QGuiApplication::font();
  font.setPointSize(20);
  const QFontMetrics fm(font);
  TBitmap32 text;
  text.SetSize(fm.horizontalAdvance(words), fm.height());
  if (text.Empty()) return text;
  // The QImage owns no pixels: the painter draws straight into the memory of text, so text must
  // keep its size until the painter has ended.
  QImage canvas(reinterpret_cast<uchar*>(text.Bits()), text.Width(), text.Height(),
                text.Width() * int(sizeof(TColor32)), QImage::Format_ARGB32);
  QPainter p(&canvas);
  p.setFont(font);
  p.setPen(Qt::gray);
  p.drawText(QPoint(0, fm.ascent()), words);
  p.end();
  return text;
}

// The QImage reads the pixels of b in place, so b must outlive the conversion. An empty bitmap
// gives a null pixmap, which leaves the label blank.
QPixmap PixmapOf(const TBitmap32& b) {
  if (b.Empty()) return QPixmap();
  return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(),
                                   b.Width() * int(sizeof(TColor32)), QImage::Format_ARGB32));
}
}  // namespace

void TFormMain::CheckPaletteKey() {
  switch (VerifyPaletteKey(sPaletteFileName, KOSMARA_PALETTE_CONSTANT)) {
    case TPaletteKeyState::Valid:
      return;
    case TPaletteKeyState::Missing:
      Services().MessageDlg(MessageText("NoPalette", "Palette file not found! Exiting program."),
                            TMsgDlgType::mtWarning, mbOK);
      break;
    case TPaletteKeyState::Corrupt:
      Services().MessageDlg(MessageText("PaletteCorrupt", "Corrupted palette file! Exiting program."),
                            TMsgDlgType::mtWarning, mbOK);
      break;
  }
  // Reached for a missing or corrupt palette and never returned from. It detaches the close
  // handler first, so a window closing on the way out asks nothing and writes no settings.
  FatalStartupStop();
}

// Categories are made before products because AddItem needs its category to exist. FormShow calls
// this before it sets the sliders, which read the spot sizes and intensities filled here.
void TFormMain::ActionLoadPaletteExecute() {
  FPalette = TPalette(sPaletteFileName);
  const int n = FPalette.CategoryCount();
  for (int i = 0; i < n; ++i) {
    TButtonCategory* c = CategoryButtons->AddCategory();
    c->SetColor(kHeaderColor);
    c->SetGradientColor(TButtonCategory::NoColor);
    c->SetTextColor(kHeaderTextGrey);
    c->SetCaption(QString::fromStdString(CategoryCaption(sLangFileName, i)));
  }
  ReadSpotSettings(sIniFileName, n, FBrush.SpotSizeSettings, FBrush.Intensities);
  FBrush.SpotSizes = SpotSizesAtScale(FBrush.SpotSizeSettings, FDocument.dSpotScale);

  const std::vector<TProduct>& products = FPalette.Products();
  for (size_t k = 0; k < products.size(); ++k) {
    const TPaletteItem& item = products[k].Item;
    if (k == 0 && item.Category == 0 && FBrush.Category < n)
      CategoryButtons->Category(FBrush.Category)->SetTextColor(TextColorOn(item.Color));
    // Added before the category test, so that glyph positions keep step with the products. If
    // product 3 had no category and were skipped first, the glyph of product 4 would land at index
    // 3, and a click would pick up the wrong colour.
    ImageListButtonColors->Add(MakeProductGlyph(item.Color, QString::fromStdString(item.Caption)));
    if (item.Category < 0 || item.Category >= n) continue;  // names no category
    CategoryButtons->AddItem(
        item.Category, QString::fromStdString(item.Section), QString::fromStdString(item.Name),
        item.ImageIndex, [this](TCategoryButtons* sender) { CategoryButtonsCategoriesItemsClick(sender); });
  }
  LayoutCategoryButtons();
}

// The folder and the path are joined as they stand, so sProgramFolder must end with a separator:
// "/apps/k/" and "pics/a.png" give "/apps/k/pics/a.png". An empty path stays empty instead of
// becoming the folder itself.
std::string TFormMain::ProductPicturePath(const std::string& path) const {
  if (path.empty() || path.front() == '/') return path;
  return sProgramFolder + path;
}

void TFormMain::CategoryButtonsCategoriesItemsClick(TCategoryButtons*) {
  const TCategoryButtons::TItemRef sel = CategoryButtons->SelectedItem();
  if (!sel.Valid()) return;
  const TButtonItem& item = CategoryButtons->Category(sel.Category)->Item(sel.Item);
  // Every button stands for a product of the palette loaded with it.
  const TProductSettings product = FPalette.Product(item.ImageIndex)->Settings;
  FBrush.Alpha = product.Alpha;
  FBrush.Weight = product.Weight;
  FBrush.Gloss = product.Gloss;

  const std::string picturePath = ProductPicturePath(product.PicturePath);
  TProductPicture picture;
  try {
    // The result goes into a local first, so a failure leaves FProductPicture and the label with
    // the previous picture.
    picture = ProductPicture(FDocument.Source(), picturePath, FProductPicture, ImageProduct->width(),
                             PlaceholderText());
  } catch (const EDecoderProcess& e) {
    // A failure without a text is passed over silently, but the click still ends here.
    if (const std::optional<std::string> text = DecoderFailureText(e, picturePath))
      Services().MessageDlg(*text, TMsgDlgType::mtError, mbOK);
    return;
  } catch (const std::runtime_error& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::ProductPicture, picturePath), TMsgDlgType::mtError, mbOK);
    return;
  }
  ImageProduct->setFixedHeight(picture.ControlHeight);
  FProductPicture = std::move(picture.Bitmap);
  ImageProduct->setPixmap(PixmapOf(FProductPicture));

  const QImage glyph = ImageListButtonColors->GetBitmap(item.ImageIndex);
  // The paint colour is read from the glyph's corner pixel, not from the palette item.
  FBrush.Color = WinColorFromColor32(glyph.pixel(0, 0));
  FBrush.Category = sel.Category;
  TButtonCategory* category = CategoryButtons->Category(FBrush.Category);
  // The header takes the glyph's colour at (1, 1), which the caption may cover: the text colour
  // goes by the header's own brightness.
  category->SetColor(GetSelectedGlyphColor());
  category->SetTextColor(TextColorOn(category->Color()));

  // Asked only after FBrush.Category is set, so the index belongs to the category just clicked.
  // Without an index the sliders stay where they are.
  if (const std::optional<size_t> i = FBrush.CurrentCategory()) {
    GaugeBarSpotSize->SetPositionQuietly(SpotSliderValue(FBrush.SpotSizes[*i], FDocument.dSpotScale));
    GaugeBarSpotIntensity->SetPositionQuietly(FBrush.Intensities[*i]);
  }
  // Called directly once both sliders are in place, so the handlers run even when neither position
  // changed.
  GaugeBarSpotSizeChange(GaugeBarSpotSize);
  GaugeBarSpotIntensityChange(GaugeBarSpotIntensity);
}

// Gives 0 when nothing is selected, which is also black, so the result alone cannot tell the two
// apart.
TColor TFormMain::GetSelectedGlyphColor() const {
  const TCategoryButtons::TItemRef sel = CategoryButtons->SelectedItem();
  if (!sel.Valid()) return 0;
  const int index = CategoryButtons->Category(sel.Category)->Item(sel.Item).ImageIndex;
  return WinColorFromColor32(ImageListButtonColors->GetBitmap(index).pixel(1, 1));
}

// Null when no button is selected; callers must test for it, as SelectedProductRecord does.
const TProduct* TFormMain::SelectedProduct() const {
  const TCategoryButtons::TItemRef sel = CategoryButtons->SelectedItem();
  if (!sel.Valid()) return nullptr;
  return FPalette.Product(CategoryButtons->Category(sel.Category)->Item(sel.Item).ImageIndex);
}

THistoryRecord TFormMain::SelectedProductRecord() const {
  const TProduct* product = SelectedProduct();
  // The product comes from the present selection, the category from the brush, where the last
  // completed click put it.
  return product ? product->Record(FBrush.Category) : THistoryRecord{};  // without one the step lays none
}
