// SPDX-License-Identifier: MIT
#include "audio/WavePlayer.h"

#include <QMetaObject>

#include <utility>

namespace sorvel {

WavePlayer::WavePlayer(QObject* parent)
    : QObject(parent), player_([this](uint64_t ticket, PlayEnding ending) {
        // On the sound thread: hand over to this object's own thread.
        QMetaObject::invokeMethod(
            this, [this, ticket, ending] { OnEnded(ticket, ending); }, Qt::QueuedConnection);
      }) {}

WavePlayer::~WavePlayer() = default;

void WavePlayer::Play(std::shared_ptr<const WaveImage> image) {
  // An end report is queued to this object's thread, so even a sound that fails at once is handled
  // after its ticket is stored here.
  awaited_ = player_.Play(std::move(image));
}

void WavePlayer::Stop() {
  // Cleared so that an end report already in the queue no longer matches.
  awaited_ = 0;
  player_.Stop();
}

void WavePlayer::OnEnded(uint64_t ticket, PlayEnding ending) {
  if (ticket != awaited_) return;
  // Cleared before the signal, so a slot that calls Play keeps its new ticket.
  awaited_ = 0;
  if (ending == PlayEnding::kHeardToEnd) {
    emit Finished();
  } else {
    emit Interrupted();
  }
}

}  // namespace sorvel
