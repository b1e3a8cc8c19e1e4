/*
 * Keeps one pending screenshot path and, on the per-frame update, reads the window's pixels from
 * the device and writes them as a PNG. An empty path stands for no request, so queueing an empty
 * one cancels what was pending.
 */
#include "Runtime/PlayerLoop/CaptureScreenshot.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

std::string gCaptureScreenshotPath;

namespace
{
// The fraction is dropped; a coordinate that fits no int (or is no number) is refused.
bool ToInt(float value, int& out)
{
    // Negated so that NaN, which fails both comparisons, is refused before the cast, where it
    // would be undefined. 639.9 passes and becomes 639.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return false;
    out = int(value);
    return true;
}

bool CaptureWindow(const std::string& path)
{
    RenderManager* render = GetRenderManager();
    GfxDevice* device = GetGfxDevicePtr();
    if (render == nullptr || device == nullptr)
        return false;
    const Rectf& window = render->GetWindowRect();
    int x = 0, y = 0, width = 0, height = 0;
    if (!ToInt(window.x, x) || !ToInt(window.y, y) || !ToInt(window.width, width) || !ToInt(window.height, height))
        return false;
    Image image(width, height, kTexFormatRGBA32);
    if (image.IsEmpty() || !device->CaptureScreenshot(x, y, width, height, image.GetImageData()))
        return false;
    // The device fills four bytes per pixel; alpha is dropped only after the capture.
    image.ReformatImage(width, height, kTexFormatRGB24, ImageReference::kBlitCopy);
    ConvertImageToPNGFile(image, path);
    return true;
}
}

void QueueScreenshot(const std::string& path)
{
    gCaptureScreenshotPath = path;
}

void UpdateCaptureScreenshot()
{
    if (gCaptureScreenshotPath.empty())
        return;
    if (!CaptureWindow(gCaptureScreenshotPath))
        ErrorString("Failed to capture screen shot");
    // Cleared after a failure too, or the same request would fail again every frame.
    gCaptureScreenshotPath.clear();
}
