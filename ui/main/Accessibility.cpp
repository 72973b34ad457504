// SPDX-License-Identifier: MIT
#include "ui/main/Accessibility.h"

#include <QString>
#include <QWidget>
#include <array>
#include <utility>

#include "ui/main/SorvelMain.h"

namespace sorvel::ui {
namespace {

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
  return QStringLiteral("%1（%2）").arg(what, ChannelName(c));
}

// "基本波" for the fundamental, "第k高調波" for harmonic k, as the panel's captions read.
QString HarmonicName(int k) {
  return k == 1 ? QStringLiteral("基本波") : QStringLiteral("第%1高調波").arg(k);
}

struct StepDescription {
  const char* name;    // what a press does
  const char* effect;  // the same as a sentence
};

// In the order of StepButtons: "+1", "-1", "♯", "♭", "*2", "/2".
const StepDescription kSteps[] = {
    {"1Hz上げる", "周波数を1Hz上げます。"},
    {"1Hz下げる", "周波数を1Hz下げます。"},
    {"半音上げる", "周波数を半音上げます。"},
    {"半音下げる", "周波数を半音下げます。"},
    {"オクターブ上げる", "周波数を1オクターブ上げます（2倍）。"},
    {"オクターブ下げる", "周波数を1オクターブ下げます（半分）。"},
};

std::array<QWidget*, 6> StepButtons(const TSorvelMain& w, Channel c) {
  if (c == kLeft) return {w.Button13, w.Button14, w.Button4, w.Button5, w.Button10, w.Button9};
  return {w.Button16, w.Button15, w.Button6, w.Button7, w.Button12, w.Button11};
}

void DescribeChannel(TSorvelMain& w, Channel c) {
  const bool left = c == kLeft;
  const QString channel = ChannelName(c);
  Describe(left ? w.Pl_L : w.Pl_R, channel, channel + QStringLiteral("の設定"));
  Describe(left ? w.Ed_FreqL : w.Ed_FreqR, InChannel(QStringLiteral("周波数 Hz"), c),
           QStringLiteral("読み込み専用です。右のボタンで操作してください。"));
  const auto steps = StepButtons(w, c);
  for (size_t i = 0; i < steps.size(); ++i) {
    Describe(steps[i], InChannel(QString::fromUtf8(kSteps[i].name), c),
             channel + QStringLiteral("の") + QString::fromUtf8(kSteps[i].effect));
  }
  const std::pair<QWidget*, const char*> waves[] = {
      {left ? w.Rb_LSIN : w.Rb_RSIN, "正弦波(高調波)"},
      {left ? w.Rb_LNOK : w.Rb_RNOK, "のこぎり波"},
      {left ? w.Rb_LTRI : w.Rb_RTRI, "三角波"},
      {left ? w.Rb_LREC : w.Rb_RREC, "矩形波"},
  };
  for (const auto& [button, wave] : waves) {
    Describe(button, InChannel(QString::fromUtf8(wave), c),
             channel + QStringLiteral("の波形を") + QString::fromUtf8(wave) +
                 QStringLiteral("にします。"));
  }
  Describe(left ? w.Ed_VL : w.Ed_VR, InChannel(QStringLiteral("音量 dB"), c),
           channel + QStringLiteral("の音量をデシベルで入力します。0が最大です。"));
  Describe(left ? w.Pl_LSIN : w.Pl_RSIN, InChannel(QStringLiteral("高調波"), c),
           channel + QStringLiteral("の正弦波に混ぜる高調波の強さ"));
  const auto sliders = w.HarmonicSliders(c);
  for (int k = 1; k <= kHarmonicCount; ++k) {
    Describe(sliders[k - 1], InChannel(HarmonicName(k), c),
             channel + QStringLiteral("の") + HarmonicName(k) +
                 QStringLiteral("の強さ、0から100。左右の矢印キーで1、Page Up と Page Down "
                                "で10ずつ動きます。"));
  }
}

}  // namespace

void DescribeControls(TSorvelMain& w) {
  w.setAccessibleDescription(QStringLiteral("基準音を作って再生し、WAVファイルに保存します。"));

  Describe(w.CB_PlayTime, QStringLiteral("再生時間 秒"),
           QStringLiteral("再生時間: 再生する長さを秒で選びます。"));
  Describe(w.Rb_SB08, QStringLiteral("8ビット"),
           QStringLiteral("サンプルビットを8ビットにします。"));
  Describe(w.Rb_SB16, QStringLiteral("16ビット"),
           QStringLiteral("サンプルビットを16ビットにします。"));
  Describe(w.Rb_Ch1, QStringLiteral("モノラル"), QStringLiteral("左チャンネルだけを鳴らします。"));
  Describe(w.Rb_Ch2, QStringLiteral("ステレオ"),
           QStringLiteral("左右のチャンネルを別々に設定して鳴らします。"));
  Describe(w.Rb_Rate225, QStringLiteral("22.05キロヘルツ"),
           QStringLiteral("サンプリングレートを22050Hzにします。"));
  Describe(w.Rb_Rate4410, QStringLiteral("44.10キロヘルツ"),
           QStringLiteral("サンプリングレートを44100Hzにします。"));

  Describe(w.ProgressBar1, QStringLiteral("生成の進み具合"),
           QStringLiteral("音を生成している間、進み具合を示します。"));
  Describe(w.Bt_Gen, QStringLiteral("再生"),
           QStringLiteral("設定どおりの音を生成して再生します。F5 または Ctrl+P。"));
  Describe(w.Button8, QStringLiteral("波形表示"),
           QStringLiteral("波形のウィンドウを表示します。Ctrl+W。"));
  Describe(w.Button2, QStringLiteral("保存"),
           QStringLiteral("最後に再生した音をWAVファイルに保存します。Ctrl+S。"));
  Describe(w.Bt_LtoR, QStringLiteral("左チャンネルを右へコピー"),
           QStringLiteral("左チャンネルの設定を右チャンネルに写します。"));
  Describe(w.Bt_RtoL, QStringLiteral("右チャンネルを左へコピー"),
           QStringLiteral("右チャンネルの設定を左チャンネルに写します。"));
  Describe(w.Button3, QStringLiteral("終了"), QStringLiteral("Sorvelを終了します。Ctrl+Q。"));
  Describe(w.Button17, QStringLiteral("ウェブページを開く"),
           QStringLiteral("Sorvelのウェブページをブラウザで開きます。"));

  DescribeChannel(w, kLeft);
  DescribeChannel(w, kRight);
}

}  // namespace sorvel::ui
