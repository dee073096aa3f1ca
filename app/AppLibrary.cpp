// Anchor of the application library, so it links before the product's classes exist.
namespace tarvek_app_anchor { int linked = 1; }
