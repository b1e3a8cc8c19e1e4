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
};
