// SPDX-License-Identifier: MIT
#include "ui/main/Accessibility.h"

#include <QString>
#include <QWidget>
#include <array>
#include <utility>

#include "ui/main/SorvelMain.h"

namespace sorvel::ui {
namespace {

// Both overloads end here. The control is dereferenced unchecked, so it must already exist.
void Describe(QWidget* control, const QString& name, const QString& description) {
  control->setAccessibleName(name);
  control->setAccessibleDescription(description);
}

// "左チャンネル" or "右チャンネル".
QString ChannelName(Channel c) {
  return c == kLeft ? QStringLiteral("左チャンネル") : QStringLiteral("右チャンネル");
}

// "<what>（<channel>）": the channel last, so that a reader moving through the controls hears what
// differs first.
QString InChannel(const QString& what, Channel c) {
  // Both arguments go into one `arg` call, so a percent sign in `what` is not taken for a
  // placeholder. The frequency field of the left channel becomes "周波数 Hz（左チャンネル）".
  return QStringLiteral("%1（%2）").arg(what, ChannelName(c));
}

// "基本波" for the fundamental, "第k高調波" for harmonic k, as the panel's captions read.
QString HarmonicName(int k) {
  return k == 1 ? QStringLiteral("基本波") : QStringLiteral("第%1高調波").arg(k);
}

// One row of the table in DescribeControls. It borrows the control and its two string literals and
// owns nothing.
struct Description {
  QWidget* control;
  const char* name;         // what it is, UTF-8
  const char* description;  // what it does, UTF-8
};

void Describe(const Description& d) {
  Describe(d.control, QString::fromUtf8(d.name), QString::fromUtf8(d.description));
}

// What a press of each step button does, by FrequencyStep: a name, and the same as a sentence.
const std::pair<const char*, const char*> kSteps[] = {
    {"半音上げる", "周波数を半音上げます。"},
    {"半音下げる", "周波数を半音下げます。"},
    {"オクターブ上げる", "周波数を1オクターブ上げます（2倍）。"},
    {"オクターブ下げる", "周波数を1オクターブ下げます（半分）。"},
    {"1Hz上げる", "周波数を1Hz上げます。"},
    {"1Hz下げる", "周波数を1Hz下げます。"},
};

// The waveform buttons' captions, by TWaveKind.
const char* const kWaves[] = {"正弦波(高調波)", "三角波", "のこぎり波", "矩形波"};

// Covers one channel's panel and the controls on it. The names carry the channel last through
// InChannel, while the descriptions start with it, except that of the read-only frequency field,
// which is the same for both channels.
void DescribeChannel(const ChannelControls& controls, Channel c) {
  const QString channel = ChannelName(c);
  Describe(controls.panel, channel, channel + QStringLiteral("の設定"));
  Describe(controls.frequency, InChannel(QStringLiteral("周波数 Hz"), c),
           QStringLiteral("読み込み専用です。右のボタンで操作してください。"));
  // The index pairs each button with its row in kSteps, and nothing checks the table's length: a
  // further button needs a row at the same position, or the read runs past the end.
  for (size_t i = 0; i < controls.steps.size(); ++i) {
    Describe(controls.steps[i], InChannel(QString::fromUtf8(kSteps[i].first), c),
             channel + QStringLiteral("の") + QString::fromUtf8(kSteps[i].second));
  }
  // kWaves is paired with the buttons by position in the same way, so its order must follow that
  // of `controls.waves`.
  for (size_t i = 0; i < controls.waves.size(); ++i) {
    const QString wave = QString::fromUtf8(kWaves[i]);
    Describe(controls.waves[i], InChannel(wave, c),
             channel + QStringLiteral("の波形を") + wave + QStringLiteral("にします。"));
  }
  Describe(controls.level, InChannel(QStringLiteral("音量 dB"), c),
           channel + QStringLiteral("の音量をデシベルで入力します。0が最大です。"));
  Describe(controls.harmonicPanel, InChannel(QStringLiteral("高調波"), c),
           channel + QStringLiteral("の正弦波に混ぜる高調波の強さ"));
  // k is the harmonic's number, counted from 1, while the sliders count from 0: k = 1 names
  // sliders[0] "基本波" and k = 2 names sliders[1] "第2高調波".
  for (int k = 1; k <= kHarmonicCount; ++k) {
    Describe(controls.sliders[k - 1], InChannel(HarmonicName(k), c),
             channel + QStringLiteral("の") + HarmonicName(k) +
                 QStringLiteral("の強さ、0から100。左右の矢印キーで1、Page Up と Page Down "
                                "で10ずつ動きます。"));
  }
}

}  // namespace

// Call once the window's controls have been created, since their pointers are read here. The
// window itself gets only a description, no accessible name.
void DescribeControls(TSorvelMain& w) {
  w.setAccessibleDescription(QStringLiteral("基準音を作って再生し、WAVファイルに保存します。"));

  // Controls that belong to neither channel. The keys named in the texts are plain words, not tied
  // to the shortcuts themselves, so a changed shortcut must be changed here by hand too.
  const Description commands[] = {
      {w.CB_PlayTime, "再生時間 秒", "再生時間: 再生する長さを秒で選びます。"},
      {w.Rb_SB08, "8ビット", "サンプルビットを8ビットにします。"},
      {w.Rb_SB16, "16ビット", "サンプルビットを16ビットにします。"},
      {w.Rb_Ch1, "モノラル", "左チャンネルだけを鳴らします。"},
      {w.Rb_Ch2, "ステレオ", "左右のチャンネルを別々に設定して鳴らします。"},
      {w.Rb_Rate225, "22.05キロヘルツ", "サンプリングレートを22050Hzにします。"},
      {w.Rb_Rate4410, "44.10キロヘルツ", "サンプリングレートを44100Hzにします。"},
      {w.ProgressBar1, "生成の進み具合", "音を生成している間、進み具合を示します。"},
      {w.Bt_Gen, "再生", "設定どおりの音を生成して再生します。F5 または Ctrl+P。"},
      {w.Button8, "波形表示", "波形のウィンドウを表示します。Ctrl+W。"},
      {w.Button2, "保存", "最後に再生した音をWAVファイルに保存します。Ctrl+S。"},
      {w.Bt_LtoR, "左チャンネルを右へコピー", "左チャンネルの設定を右チャンネルに写します。"},
      {w.Bt_RtoL, "右チャンネルを左へコピー", "右チャンネルの設定を左チャンネルに写します。"},
      {w.Button3, "終了", "Sorvelを終了します。Ctrl+Q。"},
      {w.Button17, "ウェブページを開く", "Sorvelのウェブページをブラウザで開きます。"},
  };
  for (const Description& d : commands) Describe(d);
  // The controls that exist once per channel share one routine, so a change to their wording
  // reaches left and right alike.
  for (Channel c : {kLeft, kRight}) DescribeChannel(w.Controls(c), c);
}

}  // namespace sorvel::ui
