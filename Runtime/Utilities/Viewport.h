#pragma once

// Projection settings as old camera and projector data stored them; loading such data reads
// this record and copies it into the current fields.
struct Viewport
{
    float m_OrthographicSize = 100.0f;
    float m_NearClip = 0.1f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 47.0f;
    float m_Aspect = 1.0f;
    bool m_Orthographic = false;

    static const char* GetTypeString() { return "Viewport"; }

    // The old data's own field names and order, misspelling included: they must match what
    // is stored, not the members.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NearClip, "nearClip");
        transfer.Transfer(m_FarClip, "farClip");
        transfer.Transfer(m_FieldOfView, "fov");
        transfer.Transfer(m_Aspect, "aspect");
        transfer.Transfer(m_Orthographic, "is ortho graphic");
        transfer.Transfer(m_OrthographicSize, "orthgraphic size");
    }
};
