// Who decides whether the animation AddToGIF collects is written with a loop extension.
//
// An animation read that plays once (frames without a loop extension) says so of its own frames,
// not of the object's next animation: while the current image is one of its frames, collecting
// it makes the animation play once, so that it is written back as it came. Any other image ends
// that, and ClearGIF ends the animation's. A put of GIFLoopCount or GIFHideLoopCount, made before
// the frames are collected or after, is the script's own choice: from then on the two settings
// alone decide, and no frame collected makes the animation play once.
#pragma once

#include <cstdint>

namespace vl::server {

class TGIFLoopDecider {
 public:
  // A read: the image is now a frame of a file that plays once, or not.
  void ImageRead(bool playsOnce) {
    if (state_ != kScript) state_ = Combine(playsOnce, AnimationPlaysOnce());
  }
  // An image of another kind (a new, a replaced one) took the current image's place.
  void ImageReplaced() { ImageRead(false); }
  // The current image was collected as a frame.
  void FrameCollected() {
    if (state_ != kScript) state_ = Combine(ImagePlaysOnce(), AnimationPlaysOnce() || ImagePlaysOnce());
  }
  void AnimationCleared() {
    if (state_ != kScript) state_ = Combine(ImagePlaysOnce(), false);
  }
  void ScriptChose() { state_ = kScript; }

  // The collected animation plays once whatever GIFHideLoopCount says.
  bool AnimationPlaysOnce() const { return state_ == kAnimation || state_ == kImageAndAnimation; }

 private:
  enum State : uint8_t {
    kSettings,           // the two settings, as the defaults and the reads left them
    kImage,              // the same, and the image is a frame of a file that plays once
    kAnimation,          // a frame of such a file was collected: the animation plays once
    kImageAndAnimation,  // both
    kScript,             // the script put a setting: the settings alone, for good
  };
  bool ImagePlaysOnce() const { return state_ == kImage || state_ == kImageAndAnimation; }
  static State Combine(bool image, bool animation) {
    return image ? (animation ? kImageAndAnimation : kImage) : (animation ? kAnimation : kSettings);
  }

  State state_ = kSettings;
};

}  // namespace vl::server
