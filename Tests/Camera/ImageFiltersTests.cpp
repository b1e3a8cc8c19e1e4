// A camera's chain of image filters: the order of the filters, the temporary textures each reads
// and writes, the copy filter a scene that needs its picture gets, renders with a replacement
// shader, and the chain skipped where the device makes no render targets.
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "External/varnix/Library/intshader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace CameraTest;

namespace imagefiltertests
{
// Notes every source and destination it is handed, by name ("window" for the screen).
class NotingFilter : public ImageFilter
{
public:
    NotingFilter(const char* name, int sortIndex) : m_Name(name), m_SortIndex(sortIndex) {}
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination) override
    {
        // Records the call and touches no render state, so the target active on entry is still
        // active on return. The replacement-shader test further down relies on that.
        m_Calls.push_back(NameOf(source) + " > " + NameOf(destination));
    }
    int GetImageFilterSortIndex() override { return m_SortIndex; }

    // A null texture stands for the window, so a call that draws to the screen reads "first's
    // source > window" in the notes.
    static std::string NameOf(RenderTexture* texture) { return texture != nullptr ? texture->GetName() : "window"; }

    std::string m_Name;
    int m_SortIndex;
    // Grows by one entry per call and is not emptied by the filter itself, so a test that renders
    // more than once has to clear it in between.
    std::vector<std::string> m_Calls;
};

// Turns the chain into names. The copy filter is recognised by its address before the cast,
// because the static_cast holds only for a NotingFilter; a chain given to this helper may contain
// nothing but those two kinds.
std::vector<std::string> Order(const ImageFilters& filters)
{
    std::vector<std::string> names;
    for (ImageFilter* filter : filters.GetFilters())
        names.push_back(filter == GetCameraCopyFilter() ? "copy" : static_cast<NotingFilter*>(filter)->m_Name);
    return names;
}

class ImageFilterChain : public RenderFixture
{
protected:
    void SetUp() override
    {
        // Render targets go on before the base set-up and off after the base tear-down, so the
        // base fixture's whole life runs with them enabled.
        GfxDevice::SetRenderTargetsEnabled(true);
        RenderFixture::SetUp();
        m_Render->SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The temporaries are released and the filters taken out while the camera still exists;
        // the chain holds plain pointers to filters that live in this fixture.
        m_Camera->GetImageFilters().Cleanup();
        // Walks a copy of the list, because each removal changes the list that GetFilters refers
        // to.
        for (ImageFilter* filter : std::vector<ImageFilter*>(m_Camera->GetImageFilters().GetFilters()))
            m_Camera->GetImageFilters().RemoveImageFilter(filter);
        // A global switch, put back so that a test that set it does not add copy filters in later
        // ones.
        gRenderTextureRequired = false;
        RenderTexture::SetActive(nullptr);
        RenderBufferManager::Cleanup();
        RenderFixture::TearDown();
        GfxDevice::SetRenderTargetsEnabled(false);
        // Comes after the switch is off again, so that the caps are not left as they were set up
        // with render targets on.
        gGraphicsCaps.InitGLES();
    }

    ImageFilters& Filters() { return m_Camera->GetImageFilters(); }

    // The texture each filter index reads, by what it is.
    std::vector<std::string> Sources(RenderTexture* target)
    {
        std::vector<std::string> sources;
        // Runs one past the last filter: index i is what filter i reads, and the index equal to
        // the filter count is where the last filter writes. Two filters therefore give three
        // entries.
        for (int i = 0; i <= int(Filters().GetFilters().size()); ++i)
        {
            // The order of the tests matters. Null is tested first, since a temporary that was not
            // made is null as well and would otherwise match as "A" or "B". A "?" marks a texture
            // that is none of the known ones and fails the comparison.
            RenderTexture* texture = Filters().CalcSourceTexture(i, target);
            sources.push_back(texture == nullptr ? "window"
                    : texture == target          ? "target"
                    : texture == Filters().GetTemporaryTexture(0) ? "A"
                    : texture == Filters().GetTemporaryTexture(1) ? "B"
                                                                  : "?");
        }
        return sources;
    }

    NotingFilter m_First{"first", 1};
    // Shares sort index 5 with the third filter, so that the order of the two can come only from
    // the order of adding.
    NotingFilter m_Second{"second", 5};
    NotingFilter m_Third{"third", 5};
};
}

using namespace imagefiltertests;

TEST_F(ImageFilterChain, FiltersRunBySortIndexAndEqualIndicesInAddingOrder)
{
    // Added as 5, 5, 1: the last one moves to the front, and the two equal ones stay as they were
    // added.
    Filters().AddImageFilter(&m_Second);
    Filters().AddImageFilter(&m_Third);
    Filters().AddImageFilter(&m_First);
    EXPECT_EQ(Order(Filters()), (std::vector<std::string>{"first", "second", "third"}));
    Filters().AddImageFilter(GetCameraCopyFilter());
    // A negative index is valid and sorts before the rest, though this filter is added after the
    // copy filter.
    NotingFilter early("early", -3);
    Filters().AddImageFilter(&early);
    EXPECT_EQ(Order(Filters()), (std::vector<std::string>{"early", "first", "second", "third", "copy"}));
    // The filter is a local variable, so it has to leave the chain before the test returns.
    Filters().RemoveImageFilter(&early);
    Filters().RemoveImageFilter(GetCameraCopyFilter());
    EXPECT_EQ(Order(Filters()), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(ImageFilterChain, TheSceneAndTheFiltersPingPongBetweenTwoTextures)
{
    // Without a target, the last filter reads A and the textures alternate backwards from there:
    // one filter gives A, two give B then A, three give A, B, A. The scene is drawn into whatever
    // index 0 names, so the depth buffer is in A for an odd count and in B for an even one.
    const struct
    {
        int filters;
        bool rectangleTarget;
        std::vector<std::string> sources;
        bool depthOfA, depthOfB;
    } cases[] = {
        {1, false, {"A", "window"}, true, false},
        {2, false, {"B", "A", "window"}, false, true},
        {3, false, {"A", "B", "A", "window"}, true, false},
        // A target of no power of two stands in for the second texture.
        {2, true, {"target", "A", "target"}, true, false},
    };
    // Listed in sort order, so that filters[i] is also the filter at index i of the chain.
    NotingFilter* filters[] = {&m_First, &m_Second, &m_Third};
    RenderTexture* target = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    // Neither 100 nor 50 is a power of two, which is what the last case needs.
    target->SetWidth(100);
    target->SetHeight(50);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.filters) + (c.rectangleTarget ? " into a rectangle" : ""));
        for (int i = 0; i < c.filters; ++i)
            Filters().AddImageFilter(filters[i]);
        RenderTexture* into = c.rectangleTarget ? target : nullptr;
        Filters().Prepare(into);
        ASSERT_TRUE(Filters().IsPrepared());
        EXPECT_EQ(Sources(into), c.sources);
        RenderTexture* a = Filters().GetTemporaryTexture(0);
        RenderTexture* b = Filters().GetTemporaryTexture(1);
        ASSERT_NE(a, nullptr);
        // Viewport-sized, the scene's texture with the depth buffer.
        EXPECT_EQ(a->GetDataWidth(), 320);
        // The size comes from the viewport in the rectangle case too, where the target is only 100
        // by 50.
        EXPECT_EQ(a->GetDataHeight(), 480);
        EXPECT_EQ(a->GetDepthFormat() != kDepthFormatNone, c.depthOfA);
        // B may not have been made at all; then the case must not expect a depth buffer in it.
        if (b != nullptr)
            EXPECT_EQ(b->GetDepthFormat() != kDepthFormatNone, c.depthOfB);
        else
            EXPECT_FALSE(c.depthOfB);

        Filters().DoRender(into);
        for (int i = 0; i < c.filters; ++i)
        {
            // Each filter writes what the next index reads. With two filters the first goes from B
            // to A and the second from A to the window. The names have to be worked out before
            // Cleanup, while the chain is still prepared.
            const std::string expected = NotingFilter::NameOf(Filters().CalcSourceTexture(i, into)) + " > "
                + NotingFilter::NameOf(Filters().CalcSourceTexture(i + 1, into));
            EXPECT_EQ(filters[i]->m_Calls, std::vector<std::string>{expected}) << i;
        }
        // The filters are shared by all cases, so their notes and their places in the chain are
        // cleared for the next one.
        for (int i = 0; i < c.filters; ++i)
        {
            filters[i]->m_Calls.clear();
            Filters().RemoveImageFilter(filters[i]);
        }
        Filters().Cleanup();
        EXPECT_EQ(Filters().GetTemporaryTexture(0), nullptr);
        EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);
    }
    // Unprepared, every index draws into the target.
    Filters().AddImageFilter(&m_First);
    EXPECT_EQ(Filters().CalcSourceTexture(0, target), target);
}

TEST_F(ImageFilterChain, AScenesNeedOfItsPictureAddsTheCopyFilterForTheWindowOnly)
{
    gRenderTextureRequired = true;
    // The chain is empty here; it is Prepare that adds the copy filter, because the switch is set
    // and the target is the window.
    Filters().Prepare(nullptr);
    ASSERT_EQ(Order(Filters()), std::vector<std::string>{"copy"});
    EXPECT_EQ(GetCameraCopyFilter()->GetImageFilterSortIndex(), 100000);
    // Forgets the calls made so far, so that the count covers DoRender alone.
    m_GL.Clear();
    Filters().DoRender(nullptr);
    // The copy draws one quad into the window with "Hidden/BlitCopy".
    EXPECT_EQ(m_GL.CountOf("glDrawArrays"), 1);
    Halvo::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1, pass = -1;
    // Fills in all four variables with the state last applied, which after the copy is the copy's
    // own shader.
    Halvo::Material::GetCurrentState(material, shader, subShader, pass);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetRuntimeShader()->GetName(), "Hidden/BlitCopy");
    Filters().Cleanup();

    // A target of its own: no copy.
    RenderTexture* target = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    // The switch is still set, so it is the target that keeps the copy out. With no filters there
    // is nothing to prepare either.
    Filters().Prepare(target);
    EXPECT_TRUE(Filters().GetFilters().empty());
    EXPECT_FALSE(Filters().IsPrepared());
    Filters().Cleanup();

    // Filters of its own make the chain without a copy.
    Filters().AddImageFilter(&m_First);
    Filters().Prepare(nullptr);
    EXPECT_EQ(Order(Filters()), std::vector<std::string>{"first"});
}

TEST_F(ImageFilterChain, ACameraRendersThroughItsChainUnlessGivenAReplacementShader)
{
    Filters().AddImageFilter(&m_First);
    m_Camera->RenderCamera(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
    ASSERT_EQ(m_First.m_Calls.size(), 1u);
    // The compared prefix is 11 characters long, including the blank; whatever the pool puts after
    // it in the texture's name is left open.
    EXPECT_EQ(m_First.m_Calls[0].compare(0, 11, "TempBuffer "), 0) << m_First.m_Calls[0];
    EXPECT_EQ(m_First.m_Calls[0].substr(m_First.m_Calls[0].size() - 8), "> window");
    // The texture goes back to the pool after the render.
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);
    EXPECT_EQ(m_Camera->GetCurrentTargetTexture(), nullptr);

    // The filter left the scene's texture the target; a render with a replacement shader, not
    // restored afterwards, draws straight into the window.
    m_First.m_Calls.clear();
    // A precondition: a texture must still be active here, or finding the window active after the
    // next render would prove nothing.
    ASSERT_NE(RenderTexture::GetActive(), nullptr);
    Shader* replacement = NewShader("Replacement", {Pass(kLightModeAlways)});
    m_Camera->StandaloneRender(1, replacement, std::string());
    EXPECT_TRUE(m_First.m_Calls.empty());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);
}

namespace imagefiltertests
{
// The player's device: no render targets.
class ImageFiltersWithoutTargets : public RenderFixture
{
protected:
    void TearDown() override
    {
        // The test has already removed the filter by now, so removing one that is not in the chain
        // has to be harmless.
        m_Camera->GetImageFilters().RemoveImageFilter(&m_Filter);
        gRenderTextureRequired = false;
        RenderBufferManager::Cleanup();
        RenderFixture::TearDown();
    }

    NotingFilter m_Filter{"filter", 0};
};
}

TEST_F(ImageFiltersWithoutTargets, TheChainIsSkippedWithOneLinePerCamera)
{
    m_Camera->GetImageFilters().AddImageFilter(&m_Filter);
    RecordingCamera* second = NewCamera("Second");
    second->GetImageFilters().AddImageFilter(&m_Filter);
    LogCapture log;
    // Three frames of two cameras are six skipped renders, yet two lines are expected, so the
    // report is remembered per camera.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Camera->RenderCamera(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
        second->RenderCamera(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
    }
    // The tear-down clears the main camera's chain only, so the second camera has to let go of the
    // shared filter here.
    second->GetImageFilters().RemoveImageFilter(&m_Filter);
    EXPECT_TRUE(m_Filter.m_Calls.empty());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Image filters of camera 'Main' are skipped: their render textures cannot be made on this device",
                                  "Image filters of camera 'Second' are skipped: their render textures cannot be made on this device"}));
    EXPECT_EQ(log.Reports()[0].context, m_Camera);
    // The camera drew into its target, the window.
    EXPECT_EQ(m_Camera->GetCurrentTargetTexture(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(RenderBufferManager::GetTakenTextures().size(), 0u);

    // A scene that needs its picture changes nothing either.
    m_Camera->GetImageFilters().RemoveImageFilter(&m_Filter);
    gRenderTextureRequired = true;
    m_Camera->RenderCamera(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
    // Still the two lines from before: with its own filter gone and the switch set, the camera
    // reports nothing new.
    EXPECT_EQ(log.Count(), 2u);
}
