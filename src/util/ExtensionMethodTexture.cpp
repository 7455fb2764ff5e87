/*
 * Duplicates a texture with its size, format and use of mipmaps, or zeroes one in place; both call
 * Apply after writing the pixels.
 */
#include "platform/Renderer.h"
#include "util/ExtensionMethod.h"

std::shared_ptr<Texture2D> ExtensionMethod::CopyTexture(const Texture2D& texture) {
    auto copy =
        Texture2D::Create(texture.width(), texture.height(), texture.format(), texture.mipmapCount() > 1);
    copy->SetPixelData(texture.data());
    copy->Apply();
    return copy;
}

Texture2D& ExtensionMethod::Clear(Texture2D& texture) {
    texture.Fill(glm::vec4(0.f));
    texture.Apply(false);
    return texture;
}
